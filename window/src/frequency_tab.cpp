// The Frequency page: the introduction, the three range options and the frequency row.
#include "form1.hpp"
#include "form_layout.hpp"

namespace kestrel {

using namespace form_layout;

// Builds the controls of the Frequency page, which must already exist as their parent. The
// frequency row (freq_txt, freq, label8) starts hidden, and set_frequency_row shows it once the
// middle range is chosen.
void Form1::build_frequency_tab() {
    QWidget* page = Frequency;
    auto& sizer = *new page_sizer(page, false);
    const QFont window_font = layout_font(8.25);
    const QFont heading = layout_font(12, false, true);

    // Created back to front: a control listed earlier is drawn over a later one.
    label1 =
        label(page, "label1", QStringLiteral("Choose frequency range:"), layout_font(8.25, true));
    place_auto(sizer, label1, scale_, 56, 298);

    radioButton1 = make<QRadioButton>(page, "radioButton1");
    radioButton1->setText(QStringLiteral("100 - 400 MHz"));
    place_auto(sizer, radioButton1, scale_, 55, 331);
    radioButton2 = make<QRadioButton>(page, "radioButton2");
    radioButton2->setText(QStringLiteral("400 - 2 000 MHz"));
    place_auto(sizer, radioButton2, scale_, 55, 355);
    radioButton3 = make<QRadioButton>(page, "radioButton3");
    radioButton3->setText(QStringLiteral("2 000 - 300 000 MHz"));
    place_auto(sizer, radioButton3, scale_, 55, 379);

    freq_txt = label(page, "freq_txt", QStringLiteral("Precize frequency:"), window_font);
    // The row sits level with radioButton2, the option that brings it up. The captions' y of 357
    // is 3 units below the box's 354, which brings their text down towards the middle of the box.
    place_auto(sizer, freq_txt, scale_, 191, 357);
    freq_txt->hide();

    freq = make<numeric_box>(page, "freq");
    place_box(sizer, freq, scale_, 292, 354, 100, 20);
    freq->hide(); // hidden, but enabled until a range is chosen
    // The buddy link lets a screen reader announce the box by this caption.
    freq_txt->setBuddy(freq);

    label7 = label(page, "label7",
                   QStringLiteral("Program calculates EIRP values based on the ICNIRP limits for "
                                  "various frequency ranges, accessibility conditions and antenna "
                                  "directivity categories."),
                   heading);
    place(label7, scale_, 100, 84, 586, 110);
    label7->setWordWrap(true);
    label7->setAlignment(Qt::AlignCenter);

    label8 = label(page, "label8", QStringLiteral("[MHz]"), window_font);
    place_auto(sizer, label8, scale_, 398, 357);
    label8->hide();

    label20 =
        label(page, "label20", QStringLiteral("ITU-T Recommendation K.52"), layout_font(12, true));
    // This place lies inside label7's rectangle (y 84 to 194), so the heading has to be created
    // after label7 to stay on top of it.
    place_auto(sizer, label20, scale_, 264, 84);

    label21 = label(page, "label21", QStringLiteral("Drawn up by Kestrel"), window_font);
    place_auto(sizer, label21, scale_, 93, 499);

    pictureBox3 = make<picture_box>(page, "pictureBox3");
    place(pictureBox3, scale_, 28, 454, 59, 58);
    pictureBox3->set_image(resource_image("pictureBox3.Image"));
    pictureBox3->setAccessibleName(QStringLiteral("Kestrel logo"));

    pictureBox4 = make<picture_box>(page, "pictureBox4");
    place(pictureBox4, scale_, 594, 454, 153, 58);
    pictureBox4->set_image(resource_image("pictureBox4.Image"));
    pictureBox4->setAccessibleName(QStringLiteral("International Telecommunication Union"));

    // The text ends in a line break, an empty last line when centred vertically.
    label24 =
        label(page, "label24",
              resource_text("label24.Text").replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
              heading);
    // The rectangle overlaps label7's by 29 units (165 to 194). Vertical centring keeps the two
    // texts apart, around y 139 and 220, as long as neither grows much longer.
    place(label24, scale_, 100, 165, 586, 110);
    label24->setWordWrap(true);
    label24->setAlignment(Qt::AlignCenter);
}

// Steps 1 to 6 of each range handler: the frequency row, the code, the results.
void Form1::set_frequency_row(bool shown, std::int32_t range) {
    label8->setVisible(shown);
    freq->setVisible(shown);
    freq->setEnabled(shown);
    freq_txt->setVisible(shown);
    // The code goes into the shared selection record that the results request reads. Results on
    // show belong to the earlier choice, so they are cleared with each change.
    decision.range = range;
    clear_results();
}

// The button's own state is not read: the last handler to run decides the range code.
void Form1::radioButton1_CheckedChanged() {
    set_frequency_row(false, 1);
}
void Form1::radioButton2_CheckedChanged() {
    // Only this range needs an exact frequency, because the ICNIRP power density limit rises with
    // frequency between 400 and 2 000 MHz and is flat in the ranges on either side.
    set_frequency_row(true, 2);
}
void Form1::radioButton3_CheckedChanged() {
    set_frequency_row(false, 3);
}

} // namespace kestrel
