// The calculator's one window: four tabs, the option handlers that keep the category codes
// and the enabled boxes in step, and the results request's events shown as the window shows
// them.
#pragma once

#include "kestrel/evaluation.hpp"
#include "kestrel/record_data.hpp"
#include "kestrel/results_request.hpp"
#include "widgets.hpp"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTabWidget>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrel {

// The one selection record: written by the option handlers, read by the results request.
extern choice decision;

class announcement;
class focus_ring;

class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // An error message box; returns once the user has dismissed it.
    void show_error(const std::string& message);
    void show_results(const std::string& public_text, const std::string& occupational_text);

    // Asks where a record goes, starting from the suggested path; empty when the user
    // cancels. A file that is there already is replaced only when this says so, as the file
    // dialog does once the user has confirmed it. Tests put their own here.
    struct save_target {
        QString path;
        bool replace = false;
    };
    std::function<save_target(QWidget* parent, const QString& suggested)> choose_record_path;

signals:
    void Load();

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void InitializeComponent();
    void build_frequency_tab();
    void build_accessibility_tab();
    void build_directivity_tab();
    void build_result_tab();
    void build_record_group(QWidget* page, page_sizer& sizer);
    QLabel* record_caption(page_sizer& sizer, const char* name, const char* text, int y);
    void build_record_boxes(page_sizer& sizer);
    void build_save_record(page_sizer& sizer);
    void build_record_verdicts(page_sizer& sizer);
    void build_record_people(page_sizer& sizer);
    void build_record_notes(page_sizer& sizer);
    void align_record_values();
    void connect_record_group();
    void connect_handlers();
    void set_tab_order();
    // The client area of the layout, which the window has wherever it fits the screen.
    [[nodiscard]] QSize designed_size() const { return scale_.size(784, 562); }
    void fit_to_screen();
    void scroll_tab_control(const QSize& designed);
    void move_tab_control(QWidget* parent);

    [[nodiscard]] numeric_box* box(entry_field field) const;
    void clear_results();
    void entry_TextEdited();

    void Form1_Load();
    void radioButton1_CheckedChanged();
    void radioButton2_CheckedChanged();
    void radioButton3_CheckedChanged();
    void set_frequency_row(bool shown, std::int32_t range);
    void acc1_CheckedChanged();
    void acc2_CheckedChanged();
    void acc3_CheckedChanged();
    void acc4_CheckedChanged();
    void label3_Click();
    void dir_1_CheckedChanged();
    void dir_2_CheckedChanged();
    void dir_3_CheckedChanged();
    void accessibility_guard();
    void enable_beam_inputs(bool angles);
    void freq_KeyPress(key_press_args& e);
    void h_txt_KeyPress(key_press_args& e);
    void h2_txt_KeyPress(key_press_args& e);
    void a_txt_KeyPress(key_press_args& e);
    void d_txt_KeyPress(key_press_args& e);
    void Obw_txt_KeyPress(key_press_args& e);
    void Asl_txt_KeyPress(key_press_args& e);
    void Alpha_txt_KeyPress(key_press_args& e);
    void button1_Click();

    // What the record needs of the results shown, kept from the request that showed them:
    // the boxes' texts (which the outcome's readings view), the outcome, the conventions.
    struct kept_request {
        choice codes;
        std::array<std::string, all_entry_fields.size()> texts;
        request_outcome request;
        assessment judged;
        number_conventions conventions;
    };
    void show_assessment();
    void show_verdicts();
    void clear_assessment();
    [[nodiscard]] record_data make_record(const kept_request& kept,
                                          std::optional<double> eirp_w) const;
    void save_record();
    void remember_assessor() const;

    // For screen readers and keyboard users (assistive.cpp).
    void make_accessible();
    void name_pages_and_groups();
    void name_boxes();
    void add_spoken_status_and_keys();
    [[nodiscard]] QLabel* make_record_status();
    bool name_verdicts();
    [[nodiscard]] QString spoken_verdicts() const;
    void announce_results();
    void results_withdrawn();
    void set_record_status(const QString& text);
    void describe_picture(picture_box* box);
    void switch_tab(int step);

    layout_scale scale_;
    bool loaded_ = false;

    // Only while the window is too large for its screen: the tab control scrolls inside it.
    QScrollArea* overflow_scroll = nullptr;
    QMetaObject::Connection follow_focus; // brings the focused control into view
    QTabWidget* tabControl1 = nullptr;
    QWidget* Frequency = nullptr;
    QWidget* Accessibility = nullptr;
    QWidget* Directivity = nullptr;
    QWidget* Result = nullptr;

    // Frequency
    QLabel* label24 = nullptr;
    picture_box* pictureBox4 = nullptr;
    picture_box* pictureBox3 = nullptr;
    QLabel* label21 = nullptr;
    QLabel* label20 = nullptr;
    QLabel* label8 = nullptr;
    QLabel* label7 = nullptr;
    numeric_box* freq = nullptr;
    QLabel* freq_txt = nullptr;
    QRadioButton* radioButton3 = nullptr;
    QRadioButton* radioButton2 = nullptr;
    QRadioButton* radioButton1 = nullptr;
    QLabel* label1 = nullptr;

    // Accessibility
    QLabel* label9 = nullptr;
    clickable_label* label4 = nullptr;
    clickable_label* label3 = nullptr;
    QGroupBox* groupBox2 = nullptr;
    picture_box* pictureBox2 = nullptr;
    wrapping_option* acc4 = nullptr;
    wrapping_option* acc3 = nullptr;
    wrapping_option* acc2 = nullptr;
    wrapping_option* acc1 = nullptr;
    QLabel* label13 = nullptr;
    QLabel* label12 = nullptr;
    QLabel* label11 = nullptr;
    QLabel* label10 = nullptr;
    numeric_box* d_txt = nullptr;
    QLabel* d_label = nullptr;
    QLabel* a_label = nullptr;
    numeric_box* a_txt = nullptr;
    QLabel* h2_label = nullptr;
    numeric_box* h2_txt = nullptr;
    QLabel* h_label = nullptr;
    numeric_box* h_txt = nullptr;

    // Directivity
    QLabel* lblDopisek = nullptr;
    QGroupBox* groupBox1 = nullptr;
    picture_box* pictureBox1 = nullptr;
    wrapping_option* dir_3 = nullptr;
    wrapping_option* dir_2 = nullptr;
    QRadioButton* dir_1 = nullptr;
    QLabel* label2 = nullptr;
    QLabel* lbl22 = nullptr;
    QLabel* label16 = nullptr;
    QLabel* label15 = nullptr;
    QLabel* label14 = nullptr;
    numeric_box* Alpha_txt = nullptr;
    QLabel* beam_tilt_label = nullptr;
    numeric_box* Asl_txt = nullptr;
    QLabel* Asl_label = nullptr;
    numeric_box* Obw_txt = nullptr;
    QLabel* bw_label = nullptr;

    // Result
    QLabel* label19 = nullptr;
    QLabel* label18 = nullptr;
    QLabel* label17 = nullptr;
    QLineEdit* textBox2 = nullptr;
    QLineEdit* textBox1 = nullptr;
    QLabel* label6 = nullptr;
    QLabel* label5 = nullptr;
    QPushButton* button1 = nullptr;

    // Result: the assessment record
    std::unique_ptr<kept_request> kept_; // while results are shown; never moved, as its
                                         // outcome views its texts
    QString record_folder_;              // where the last record went
    QGroupBox* record_group = nullptr;
    QLabel* site_label = nullptr;
    QLineEdit* site_txt = nullptr;
    QLabel* assessor_label = nullptr;
    QLineEdit* assessor_txt = nullptr; // remembered between runs, as is the organisation
    QLabel* organisation_label = nullptr;
    QLineEdit* organisation_txt = nullptr;
    QLabel* eirp_label = nullptr;
    numeric_box* eirp_txt = nullptr;
    QComboBox* eirp_unit_choice = nullptr; // the unit the EIRP box is read in
    QLabel* public_verdict_label = nullptr;
    QLabel* public_verdict = nullptr;
    QLabel* occupational_verdict_label = nullptr;
    QLabel* occupational_verdict = nullptr;
    QLabel* notes_label = nullptr;
    QPlainTextEdit* notes_text = nullptr;
    QPushButton* save_record_button = nullptr;
    QShortcut* save_record_shortcut = nullptr;

    // For screen readers and keyboard users
    QLabel* record_status = nullptr;             // what became of Ctrl+S and the last save
    QShortcut* results_first_shortcut = nullptr; // Ctrl+S while there is nothing to save
    announcement* announcer = nullptr;           // spoken, not shown
    focus_ring* focus_mark = nullptr;
};

// A file name for a site's record, without its folder and ".pdf": the stem the command line
// gives the same site (record_stem); "record" when nothing is left.
QString record_file_name(const QString& site);

// Fonts of the layout: "Microsoft Sans Serif", with a free face of close metrics standing in
// where that family is missing. (The layout also names GDI character set 238, Central
// European; Qt picks glyphs per character and has no such setting.)
QFont layout_font(double points, bool bold = false, bool italic = false);

// Registers the stand-in face; idempotent.
void install_font_substitution();

} // namespace kestrel
