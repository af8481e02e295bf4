// The Result page's "Assessment record" group: the site and the installation's EIRP, the
// verdicts and notes on the results shown, and the record saved as a PDF file.
#include "form1.hpp"
#include "form_layout.hpp"
#include "kestrel/eirp_entry.hpp"
#include "kestrel/record_builder.hpp"
#include "kestrel/record_names.hpp"
#include "kestrel/record_pdf.hpp"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTextBlock>
#include <QtMath>
#include <algorithm>
#include <ctime>
#include <tuple>
#include <utility>

namespace kestrel {

using namespace form_layout;

namespace {

// Shown for a verdict while the EIRP box does not hold a number.
const QString no_verdict = QStringLiteral("\u2014");

power_unit chosen_unit(const QComboBox& choice) {
    return static_cast<power_unit>(choice.currentData().toInt());
}

// The filter of h_txt; in decibels also '-', as a level below 1 W or 1 mW is negative.
bool accept_eirp_key(power_unit unit, char16_t ch) {
    return accept_entry_key(entry_field::h_txt, ch) || (unit != power_unit::w && ch == u'-');
}

// The user's documents, else home; the working directory holds the pictures, which is
// seldom a place for records.
QString default_record_folder() {
    for (const QString& folder :
         {QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath()}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
            return folder;
        }
    }
    return QDir::currentPath();
}

// The platform's file dialog, which asks before it lets the user pick a file that exists.
Form1::save_target ask_for_record_path(QWidget* parent, const QString& suggested) {
    const QFileInfo start(suggested);
    QFileDialog dialog(parent, QStringLiteral("Save record"), start.absolutePath(),
                       QStringLiteral("PDF documents (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(start.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    const QString path = dialog.selectedFiles().constFirst();
    // Confirmed in the dialog if it is there now; one that appears later is not replaced.
    return {path, QFileInfo::exists(path)};
}

// The paper of the user's locale: US Letter where it is the custom, A4 elsewhere.
paper_size locale_paper() {
    const QLocale locale;
    const QLocale::Territory t = locale.territory();
    const bool letter = locale.measurementSystem() == QLocale::ImperialUSSystem ||
                        t == QLocale::Canada || t == QLocale::Mexico || t == QLocale::Chile ||
                        t == QLocale::Colombia || t == QLocale::Philippines ||
                        t == QLocale::Venezuela;
    return letter ? paper_size::letter : paper_size::a4;
}

// The captions' font, and the group's.
QFont record_caption_font() {
    return layout_font(11.25);
}

const QString assessor_key = QStringLiteral("record/assessor");
const QString organisation_key = QStringLiteral("record/organisation");

} // namespace

QString record_file_name(const QString& site) {
    const std::string stem = record_stem(site.toStdString());
    return stem.empty() ? QStringLiteral("record") : QString::fromStdString(stem);
}

void Form1::build_record_group(QWidget* page, page_sizer& sizer) {
    // In the free area under button1, as wide as the other pages' groups.
    record_group = make<QGroupBox>(page, "record_group");
    record_group->setTitle(QStringLiteral("Assessment record"));
    place(record_group, scale_, 46, 300, 680, 231);
    // A text box loads its font as soon as it is given one: not before the page is shown.
    sizer.run([this, caption = record_caption_font()] { record_group->setFont(caption); });

    // Created in the order they were designed in; the sizer's steps run in that order too.
    build_record_boxes(sizer);
    build_save_record(sizer);
    build_record_verdicts(sizer);
    build_record_people(sizer);
    build_record_notes(sizer);
    connect_record_group();
}

// Captions in a column at the left; boxes and verdicts start under textBox1's left edge.
QLabel* Form1::record_caption(page_sizer& sizer, const char* name, const char* text, int y) {
    QLabel* l = label(record_group, name, QString::fromUtf8(text), record_caption_font());
    place_auto(sizer, l, scale_, 20, y);
    return l;
}

void Form1::build_record_boxes(page_sizer& sizer) {
    site_label = record_caption(sizer, "site_label", "Site", 34);
    site_txt = make<QLineEdit>(record_group, "site_txt");
    place_box(sizer, site_txt, scale_, 137, 30, 378, 24);
    site_txt->setAccessibleName(QStringLiteral("Site"));
    site_label->setBuddy(site_txt);

    eirp_label = record_caption(sizer, "eirp_label", "Installation EIRP", 66);
    eirp_txt = make<numeric_box>(record_group, "eirp_txt");
    place_box(sizer, eirp_txt, scale_, 137, 62, 150, 24);
    eirp_txt->setAccessibleName(QStringLiteral("Installation EIRP"));
    eirp_label->setBuddy(eirp_txt);
    // Where a "[W]" caption would stand, on the box's line and as tall as the box.
    eirp_unit_choice = make<QComboBox>(record_group, "eirp_unit_choice");
    for (const power_unit unit : {power_unit::w, power_unit::dbw, power_unit::dbm}) {
        const std::string_view name = unit_name(unit);
        eirp_unit_choice->addItem(
            QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())),
            static_cast<int>(unit));
    }
    eirp_unit_choice->setCurrentIndex(0);
    eirp_unit_choice->setAccessibleName(QStringLiteral("EIRP unit"));
    place(eirp_unit_choice, scale_, 293, 62, 0, 24);
    sizer.run([this] {
        const int height =
            std::max(eirp_txt->height(), eirp_unit_choice->minimumSizeHint().height());
        eirp_txt->resize(eirp_txt->width(), height);
        eirp_unit_choice->setGeometry(eirp_unit_choice->x(), eirp_txt->y(),
                                      eirp_unit_choice->sizeHint().width(), height);
    });
}

void Form1::build_save_record(page_sizer& sizer) {
    save_record_button = make<enter_button>(record_group, "save_record_button");
    save_record_button->setText(QStringLiteral("Save record\u2026"));
    save_record_button->setAutoDefault(false);
    save_record_button->setEnabled(false);
    save_record_button->setToolTip(
        QStringLiteral("Saves the assessment record as a PDF file (%1)")
            .arg(QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText)));
    place_box(sizer, save_record_button, scale_, 545, 59, 121, 30);

    // Ctrl+S anywhere in the window, only while there is something to save; otherwise the
    // key goes where it always went.
    save_record_shortcut = new QShortcut(QKeySequence::Save, this);
    save_record_shortcut->setContext(Qt::WindowShortcut);
    save_record_shortcut->setEnabled(false);
}

void Form1::build_record_verdicts(page_sizer& sizer) {
    const QFont verdict_font = layout_font(11.25, true);
    public_verdict_label = record_caption(sizer, "public_verdict_label", "General public", 100);
    public_verdict = label(record_group, "public_verdict", QString(), verdict_font);
    place(public_verdict, scale_, 137, 100, 150, 20);
    public_verdict->setAccessibleName(QStringLiteral("General public verdict"));
    occupational_verdict_label =
        record_caption(sizer, "occupational_verdict_label", "Occupational", 124);
    occupational_verdict = label(record_group, "occupational_verdict", QString(), verdict_font);
    place(occupational_verdict, scale_, 137, 124, 150, 20);
    occupational_verdict->setAccessibleName(QStringLiteral("Occupational verdict"));
}

// Who assessed, and for whom: on the record, and kept for the next run.
void Form1::build_record_people(page_sizer& sizer) {
    const QSettings settings;
    const QFont caption = record_caption_font();
    const auto person_box = [&](const char* name, const char* caption_text, const char* label_name,
                                int y, const QString& key) {
        QLabel* l = label(record_group, label_name, QString::fromUtf8(caption_text), caption);
        place_auto(sizer, l, scale_, 300, y + 4);
        auto* box = make<QLineEdit>(record_group, name);
        place_box(sizer, box, scale_, 400, y, 266, 24);
        box->setAccessibleName(QString::fromUtf8(caption_text));
        box->setText(settings.value(key).toString());
        l->setBuddy(box);
        return std::pair{l, box};
    };
    std::tie(assessor_label, assessor_txt) =
        person_box("assessor_txt", "Assessor", "assessor_label", 93, assessor_key);
    std::tie(organisation_label, organisation_txt) =
        person_box("organisation_txt", "Organisation", "organisation_label", 121, organisation_key);
}

void Form1::build_record_notes(page_sizer& sizer) {
    notes_label = record_caption(sizer, "notes_label", "Notes", 150);
    // The notes are sentences: the window's own font, wrapped, read-only as the result
    // boxes are, and scrolled when there are more than the room shows.
    notes_text = make<QPlainTextEdit>(record_group, "notes_text");
    place(notes_text, scale_, 137, 152, 529, 72);
    notes_text->setReadOnly(true);
    notes_text->setTabChangesFocus(true);
    notes_text->setFrameShape(QFrame::NoFrame);
    notes_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    notes_text->document()->setDocumentMargin(0);
    notes_text->setAccessibleName(QStringLiteral("Notes"));
    // On the group's own background, as the captions are.
    QPalette pal = notes_text->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    notes_text->setPalette(pal);
    notes_text->viewport()->setAutoFillBackground(false);
    sizer.run([this] { notes_text->setFont(layout_font(8.25)); });
    // After every caption has its size.
    sizer.run([this] { align_record_values(); });
}

// Each value on its caption's line, the first line of the notes on their caption's.
void Form1::align_record_values() {
    for (const auto& [caption, value] : {std::pair{public_verdict_label, public_verdict},
                                         {occupational_verdict_label, occupational_verdict}}) {
        value->setGeometry(value->x(), caption->y(), value->width(), caption->height());
    }
    const int bottom = notes_text->geometry().bottom();
    const int top =
        notes_label->y() + notes_label->fontMetrics().ascent() - notes_text->fontMetrics().ascent();
    // Whole lines only, so that a cut line does not pass for the last.
    notes_text->setPlainText(QStringLiteral("x")); // a line as the notes lay theirs out
    const QTextBlock first = notes_text->document()->firstBlock();
    const int line = std::max(
        1, qCeil(notes_text->document()->documentLayout()->blockBoundingRect(first).height()));
    notes_text->clear();
    const int lines = std::max(1, (bottom + 1 - top) / line);
    notes_text->setGeometry(notes_text->x(), top, notes_text->width(), lines * line);
}

void Form1::connect_record_group() {
    // Nothing cleared: the EIRP is not an input of the request.
    connect(eirp_txt, &numeric_box::KeyPress, this, [this](key_press_args& e) {
        e.Handled = !accept_eirp_key(chosen_unit(*eirp_unit_choice), e.KeyChar);
    });
    eirp_txt->set_key_filter(
        [this](char16_t ch) { return accept_eirp_key(chosen_unit(*eirp_unit_choice), ch); });
    connect(eirp_txt, &QLineEdit::textChanged, this, &Form1::show_verdicts);
    connect(eirp_unit_choice, &QComboBox::currentIndexChanged, eirp_txt,
            &numeric_box::key_filter_changed);
    connect(eirp_unit_choice, &QComboBox::currentIndexChanged, this, &Form1::show_verdicts);
    connect(save_record_button, &QPushButton::clicked, this, &Form1::save_record);
    connect(assessor_txt, &QLineEdit::editingFinished, this, &Form1::remember_assessor);
    connect(organisation_txt, &QLineEdit::editingFinished, this, &Form1::remember_assessor);
    connect(save_record_shortcut, &QShortcut::activated, this, &Form1::save_record);
    choose_record_path = ask_for_record_path;
}

void Form1::show_assessment() {
    QStringList lines;
    for (const std::string& note : kept_->judged.notes) {
        lines << QStringLiteral("\u2022 ") + QString::fromStdString(note);
    }
    notes_text->setPlainText(lines.isEmpty() ? QStringLiteral("none") : lines.join(u'\n'));
    save_record_button->setEnabled(true);
    save_record_shortcut->setEnabled(true);
    show_verdicts();
}

void Form1::show_verdicts() {
    if (!kept_) {
        return;
    }
    const std::optional<double> eirp =
        parse_eirp(eirp_txt->text().toStdString(), nullptr, chosen_unit(*eirp_unit_choice));
    if (!eirp) {
        public_verdict->setText(no_verdict);
        occupational_verdict->setText(no_verdict);
        return;
    }
    const installation_verdicts v = judge_installation(kept_->judged, *eirp);
    public_verdict->setText(QString::fromUtf8(verdict_text(v.public_verdict)));
    occupational_verdict->setText(QString::fromUtf8(verdict_text(v.occupational_verdict)));
}

void Form1::clear_assessment() {
    kept_.reset();
    public_verdict->clear();
    occupational_verdict->clear();
    notes_text->clear();
    save_record_button->setEnabled(false);
    save_record_shortcut->setEnabled(false);
    results_withdrawn();
}

record_data Form1::make_record(const kept_request& kept, std::optional<double> eirp_w) const {
    // The window always gives the minimum heights with an EIRP.
    const evaluation result =
        evaluate(kept.codes, *kept.request.values, eirp_w, evaluate_options(true));
    const std::string site = site_txt->text().toStdString();
    record_details details;
    details.assessor = assessor_txt->text().toStdString();
    details.organisation = organisation_txt->text().toStdString();
    details.paper = locale_paper();
    if (eirp_w) {
        details.eirp_typed =
            eirp_as_given(eirp_txt->text().toStdString(), chosen_unit(*eirp_unit_choice));
    }
    return build_record({site, kept.codes, kept.request, result, kept.conventions,
                         record_timestamp(std::time(nullptr))},
                        details);
}

void Form1::remember_assessor() const {
    QSettings settings;
    settings.setValue(assessor_key, assessor_txt->text());
    settings.setValue(organisation_key, organisation_txt->text());
}

void Form1::save_record() {
    if (!kept_ || !save_record_button->isEnabled()) {
        return;
    }
    // A record without an EIRP is a record of the thresholds; one with an EIRP the user
    // typed but that does not read is not saved as if none had been typed.
    std::optional<double> eirp;
    if (!eirp_txt->text().isEmpty()) {
        std::string error;
        eirp = parse_eirp(eirp_txt->text().toStdString(), &error, chosen_unit(*eirp_unit_choice));
        if (!eirp) {
            show_error(error);
            return;
        }
    }
    if (record_folder_.isEmpty()) {
        record_folder_ = default_record_folder();
    }
    const QString suggested =
        QDir(record_folder_).filePath(record_file_name(site_txt->text()) + QStringLiteral(".pdf"));
    const save_target target = choose_record_path(this, suggested);
    if (target.path.isEmpty()) {
        return; // cancelled
    }
    remember_assessor();
    const record_data data = make_record(*kept_, eirp);
    QString error;
    QStringList undrawn;
    // The pictures the window's picture boxes show, from the same folder.
    if (!write_record(data, target.path, QDir::currentPath(), target.replace, error, undrawn)) {
        set_record_status({}); // an earlier "Saved" is not this one; the box says why
        show_error("The record was not saved: " + error.toStdString());
        return;
    }
    record_folder_ = QFileInfo(target.path).absolutePath();
    set_record_status(QStringLiteral("Saved ") + QFileInfo(target.path).fileName());
    if (!undrawn.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"),
                        QStringLiteral("The record was saved, but no installed font has ") +
                            undrawn.join(QStringLiteral("; ")) +
                            QStringLiteral(". The record lists these characters."),
                        QMessageBox::Ok);
        box.exec();
    }
}

} // namespace kestrel
