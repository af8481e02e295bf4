// The Accessibility page: the four installation geometries, their picture, and h, h', a, d.
#include "form1.hpp"
#include "form_layout.hpp"

namespace kestrel {

using namespace form_layout;

namespace {

// Qt refuses to uncheck the checked option of an exclusive group; lifting exclusivity
// for the one call lets it, and the option's handler runs at once, nested.
void uncheck(QRadioButton* option) {
    // An option that is already off is left alone, so its handler doesn't run. When one option of
    // a group is checked, a run of calls over the whole group triggers only that option's handler.
    if (!option->isChecked()) {
        return;
    }
    option->setAutoExclusive(false);
    option->setChecked(false);
    // Restored only after the nested handler has returned, so that handler still runs with the
    // option outside its exclusive group.
    option->setAutoExclusive(true);
}

// Disabling a line edit keeps its text, so the box is also cleared; otherwise a value typed for
// another geometry would stay in view, greyed.
void disable_and_empty(QLineEdit* box) {
    box->setEnabled(false);
    box->clear();
}

void enable_and_empty(QLineEdit* box) {
    box->setEnabled(true);
    box->clear();
}

} // namespace

// Fills in the widget members that the handlers below use, so it must run before any of them. The
// handlers also need dir_1 to dir_3 and lblDopisek, which are not created here.
void Form1::build_accessibility_tab() {
    QWidget* page = Accessibility;
    auto& sizer = *new page_sizer(page, true);
    const QFont window_font = layout_font(8.25);
    const QFont letter = layout_font(9);

    // Created back to front: each lower option lies over the one above it.
    const auto option = [&](wrapping_option*& o, const char* name, const char* key, int y, int h) {
        o = make<wrapping_option>(page, name);
        o->setText(resource_text(key));
        place(o, scale_, 8, y, 325, h);
    };
    // The rectangles overlap on purpose: acc1 covers y 51 to 140 and acc2 starts at 128, so the 12
    // units they share belong to acc2, the later sibling. Changing the creation order changes
    // which option gets clicks there.
    option(acc1, "acc1", "acc1.Text", 51, 89);
    option(acc2, "acc2", "acc2.Text", 128, 98);
    option(acc3, "acc3", "acc3.Text", 218, 90);
    option(acc4, "acc4", "acc4.Text", 299, 96);

    pictureBox2 = make<picture_box>(page, "pictureBox2");
    place(pictureBox2, scale_, 339, 25, 420, 350);

    groupBox2 = make<QGroupBox>(page, "groupBox2");
    groupBox2->setTitle(QStringLiteral("Input parameters"));
    place(groupBox2, scale_, 46, 401, 680, 124);

    // Builds one line of the group: name, box, unit. Positions are relative to groupBox2, not to
    // the page.
    const auto row = [&](QLabel*& name_label, const char* label_name, const char* text,
                         numeric_box*& box, const char* box_name, QLabel*& unit,
                         const char* unit_name, int label_y, int box_y, int unit_y) {
        name_label = label(groupBox2, label_name, QString::fromUtf8(text), letter);
        place_auto(sizer, name_label, scale_, 29, label_y);
        box = make<numeric_box>(groupBox2, box_name);
        place_box(sizer, box, scale_, 50, box_y, 100, 20);
        name_label->setBuddy(box);
        unit = label(groupBox2, unit_name, QStringLiteral("[m]"), window_font);
        place_auto(sizer, unit, scale_, 156, unit_y);
    };
    row(h_label, "h_label", "h", h_txt, "h_txt", label10, "label10", 19, 16, 19);
    row(h2_label, "h2_label", "h'", h2_txt, "h2_txt", label11, "label11", 45, 42, 45);
    row(a_label, "a_label", "a", a_txt, "a_txt", label12, "label12", 69, 66, 69);
    row(d_label, "d_label", "d", d_txt, "d_txt", label13, "label13", 92, 92, 94);
    // Only h starts enabled, as every geometry uses it. The handlers then open the rest: none for
    // 1, d for 2, h' and d for 3, a for 4.
    h2_txt->setEnabled(false);
    a_txt->setEnabled(false);
    d_txt->setEnabled(false);

    label3 = make<clickable_label>(page, "label3");
    label3->setText(QStringLiteral("1"));
    label3->setFont(layout_font(8.25, true));
    place_auto(sizer, label3, scale_, 533, 382);
    label3->hide();

    // Only the first exclusion-area geometry is offered: "2" stays greyed and deaf.
    label4 = make<clickable_label>(page, "label4");
    label4->setText(QStringLiteral("2"));
    label4->setFont(window_font);
    place_auto(sizer, label4, scale_, 553, 382);
    label4->setEnabled(false);
    label4->hide();

    label9 = label(page, "label9", QStringLiteral("Choose accesibility category:"),
                   layout_font(8.25, true));
    place_auto(sizer, label9, scale_, 15, 25);
}

// The order of the steps matters: the directivity handlers run nested inside the
// unchecking steps and read the accessibility code and acc2 as they stand then.

void Form1::acc1_CheckedChanged() {
    label3->hide();
    label4->hide();
    acc2->setEnabled(true);
    pictureBox2->set_image_location(QStringLiteral("acc1.bmp"));
    disable_and_empty(h2_txt);
    disable_and_empty(a_txt);
    disable_and_empty(d_txt);
    // Set before the unchecking, so nested directivity handlers already see 1. The other three
    // handlers set their code afterwards.
    decision.acc = 1;
    dir_3->setEnabled(true);
    lblDopisek->hide();
    uncheck(dir_1);
    decision.dir = 0;
    uncheck(dir_2);
    uncheck(dir_3);
    // Repeated after the last uncheck so that 0 stands whatever the nested handlers stored.
    decision.dir = 0;
    clear_results();
}

void Form1::acc2_CheckedChanged() {
    acc2->setEnabled(true);
    label3->hide();
    label4->hide();
    pictureBox2->set_image_location(QStringLiteral("acc2.bmp"));
    // Going from geometry 3 to 2 with dir_1 checked, its handler runs here while decision.acc is
    // still 3 and the boxes still hold their old text.
    uncheck(dir_1);
    uncheck(dir_2);
    uncheck(dir_3);
    decision.dir = 0;
    disable_and_empty(h2_txt);
    disable_and_empty(a_txt);
    enable_and_empty(d_txt);
    h_txt->clear();
    decision.acc = 2;
    // Geometry 2 alone rules out dir_3, which is unchecked before it is greyed; each other handler
    // enables it again and hides lblDopisek.
    dir_3->setEnabled(false);
    lblDopisek->show();
    clear_results();
}

void Form1::acc3_CheckedChanged() {
    label3->hide();
    label4->hide();
    acc2->setEnabled(true);
    dir_3->setEnabled(true);
    lblDopisek->hide();
    uncheck(dir_1);
    uncheck(dir_2);
    uncheck(dir_3);
    decision.dir = 0;
    pictureBox2->set_image_location(QStringLiteral("acc3.bmp"));
    enable_and_empty(h2_txt);
    disable_and_empty(a_txt);
    enable_and_empty(d_txt);
    h_txt->clear();
    decision.acc = 3;
    clear_results();
}

void Form1::acc4_CheckedChanged() {
    label3->show();
    label4->show(); // still disabled
    dir_3->setEnabled(true);
    lblDopisek->hide();
    acc2->setEnabled(true);
    uncheck(dir_1);
    uncheck(dir_2);
    uncheck(dir_3);
    decision.dir = 0;
    pictureBox2->set_image_location(QStringLiteral("acc4a.bmp"));
    disable_and_empty(h2_txt);
    enable_and_empty(a_txt);
    disable_and_empty(d_txt);
    h_txt->clear();
    decision.acc = 4;
    clear_results();
}

void Form1::label3_Click() {
    // The picture follows the click only while geometry 4 is chosen; the fonts, where bold marks
    // the selected variant, are set either way.
    if (acc4->isChecked()) {
        pictureBox2->set_image_location(QStringLiteral("acc4a.bmp"));
    }
    label3->setFont(layout_font(8.25, true));
    label4->setFont(layout_font(8.25));
}

} // namespace kestrel
