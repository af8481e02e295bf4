// The Directivity page: the three antenna categories, their picture, and the beam inputs.
#include "form1.hpp"
#include "form_layout.hpp"

namespace kestrel {

using namespace form_layout;

// Runs before connect_handlers, so nothing set here reaches a handler, and before make_accessible,
// which reads the three options' geometry to move them into one option_group: they must have their
// places by the end of this method.
void Form1::build_directivity_tab() {
    QWidget* page = Directivity;
    auto& sizer = *new page_sizer(page, true);
    const QFont window_font = layout_font(8.25);

    // Created back to front: lblDopisek lies over the foot of dir_3, dir_3 over dir_2's.
    label2 = label(page, "label2", QStringLiteral("Choose directivity category:"),
                   layout_font(8.25, true));
    place_auto(sizer, label2, scale_, 33, 97);

    dir_1 = make<QRadioButton>(page, "dir_1");
    dir_1->setText(QStringLiteral("Vertical half-wave dipole"));
    place_auto(sizer, dir_1, scale_, 26, 133);

    dir_2 = make<wrapping_option>(page, "dir_2");
    dir_2->setText(QStringLiteral("Broad coverage antenna (omnidirectional or sectional), such as "
                                  "those used for wireless communication or broadcasting."));
    // Reaches from 165 to 165 + 62 = 227 in design units, so its last 5 lie under dir_3, which
    // starts at 222.
    place(dir_2, scale_, 26, 165, 258, 62);

    dir_3 = make<wrapping_option>(page, "dir_3");
    dir_3->setText(
        QStringLiteral("High-gain antenna producing a \"pencil\" (circularly symmetrical "
                       "beam), such as those used for point-to-point communication or "
                       "earth stations."));
    place(dir_3, scale_, 26, 222, 258, 69);

    pictureBox1 = make<picture_box>(page, "pictureBox1");
    place(pictureBox1, scale_, 311, 18, 444, 361);

    groupBox1 = make<QGroupBox>(page, "groupBox1");
    groupBox1->setTitle(QStringLiteral("Input parameters"));
    // The places below count from the group box, not the page: a box at x 212 is at 46 + 212 = 258
    // on the page.
    place(groupBox1, scale_, 46, 397, 680, 131);

    bw_label =
        label(groupBox1, "bw_label", QStringLiteral("Vertical half-power beamwidth:"), window_font);
    place_auto(sizer, bw_label, scale_, 27, 22);
    Obw_txt = make<numeric_box>(groupBox1, "Obw_txt");
    place_box(sizer, Obw_txt, scale_, 212, 19, 100, 20);
    Asl_label = label(groupBox1, "Asl_label",
                      QStringLiteral("Maximum side-lobe amplitude with respect to the maximum:"),
                      window_font);
    // Wrapped text needs a set width: 27 + 179 = 206 ends just short of the box at 212, and 51 +
    // 32 = 83 stays above the beam tilt's row at 92.
    place(Asl_label, scale_, 27, 51, 179, 32);
    Asl_label->setWordWrap(true);
    Asl_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Asl_txt = make<numeric_box>(groupBox1, "Asl_txt");
    place_box(sizer, Asl_txt, scale_, 212, 51, 100, 20);
    beam_tilt_label =
        label(groupBox1, "beam_tilt_label", QStringLiteral("Beam tilt:"), window_font);
    place_auto(sizer, beam_tilt_label, scale_, 27, 92);
    Alpha_txt = make<numeric_box>(groupBox1, "Alpha_txt");
    place_box(sizer, Alpha_txt, scale_, 212, 89, 100, 20);
    bw_label->setBuddy(Obw_txt);
    Asl_label->setBuddy(Asl_txt);
    beam_tilt_label->setBuddy(Alpha_txt);
    for (numeric_box* b : {Obw_txt, Asl_txt, Alpha_txt}) {
        // The handlers of dir_2 and dir_3 open these once decision.acc is 1 to 4.
        b->setEnabled(false);
    }

    label14 = label(groupBox1, "label14", QStringLiteral("[deg]"), window_font);
    place_auto(sizer, label14, scale_, 318, 22);
    label15 = label(groupBox1, "label15", QStringLiteral("[deg]"), window_font);
    place_auto(sizer, label15, scale_, 318, 92);
    label16 = label(groupBox1, "label16", QStringLiteral("[dB]"), window_font);
    place_auto(sizer, label16, scale_, 318, 54);
    lbl22 =
        label(groupBox1, "lbl22", QStringLiteral("Maximum side-lobe amplitude should be negative."),
              layout_font(7));
    place_auto(sizer, lbl22, scale_, 370, 54);
    lbl22->hide();

    lblDopisek =
        label(page, "lblDopisek", QStringLiteral("N/A (Line of sight is usually required)"),
              layout_font(8.25, true));
    place_auto(sizer, lblDopisek, scale_, 43, 278);
}

// Every directivity handler starts here: a directivity is meant to follow an accessibility
// choice. The options are asked, not the code, which may still be 0 while an accessibility
// handler runs this nested.
void Form1::accessibility_guard() {
    // This reports but does not stop the caller: once the modal message is dismissed, the handler
    // goes on and sets decision.dir all the same.
    if (!acc1->isChecked() && !acc2->isChecked() && !acc3->isChecked() && !acc4->isChecked()) {
        show_error("First choose accessibility category");
    }
}

// The side-lobe box with its note, and the two angles the beam cells of accessibility 1
// and 4 also read.
void Form1::enable_beam_inputs(bool angles) {
    // With angles false the two angle boxes are closed but keep their text; emptying them is left
    // to the handlers.
    Asl_txt->setEnabled(true);
    lbl22->show();
    Alpha_txt->setEnabled(angles);
    Obw_txt->setEnabled(angles);
}

// Runs when dir_1 loses its check as well as when it gains it. On a change from dir_1 to dir_2
// this sets 1 and closes the boxes, then dir_2's handler sets 2 and opens what it needs, so the
// option gained has the last word.
void Form1::dir_1_CheckedChanged() {
    accessibility_guard();
    acc2->setEnabled(true);
    // describe_picture finds the spoken description by this exact file name, so a renamed picture
    // needs its entry in picture_texts renamed too.
    pictureBox1->set_image_location(QStringLiteral("dir1.bmp"));
    decision.dir = 1;
    Asl_txt->setEnabled(false);
    lbl22->hide();
    Alpha_txt->setEnabled(false);
    Obw_txt->setEnabled(false);
    Asl_txt->clear();
    Alpha_txt->clear();
    Obw_txt->clear();
    // Clearing a box from code does not emit textEdited, so entry_TextEdited does not run and the
    // results must be withdrawn here.
    clear_results();
}

void Form1::dir_2_CheckedChanged() {
    accessibility_guard();
    pictureBox1->set_image_location(QStringLiteral("dir2.bmp"));
    decision.dir = 2;
    // Undoes dir_3's handler, which closes acc2.
    acc2->setEnabled(true);
    // Only category 1 empties the boxes here; on a change from dir_1 or dir_3, that option's
    // handler has already emptied them and withdrawn the results. With 0, no category yet, the
    // boxes stay as they are.
    switch (decision.acc) {
    case 1:
        enable_beam_inputs(true);
        Asl_txt->clear();
        Alpha_txt->clear();
        Obw_txt->clear();
        break;
    case 2:
    case 3:
        enable_beam_inputs(false);
        break;
    case 4:
        enable_beam_inputs(true);
        break;
    default:
        break;
    }
}

void Form1::dir_3_CheckedChanged() {
    accessibility_guard();
    pictureBox1->set_image_location(QStringLiteral("dir2.bmp"));
    decision.dir = 3;
    acc2->setEnabled(false);
    Asl_txt->clear();
    Alpha_txt->clear();
    Obw_txt->clear();
    // Category 2 has no case, in keeping with acc2 being closed above; like 0, it leaves the boxes
    // open or closed as they were.
    switch (decision.acc) {
    case 1:
    case 4:
        enable_beam_inputs(true);
        break;
    case 3:
        enable_beam_inputs(false);
        break;
    default:
        break;
    }
    clear_results();
}

} // namespace kestrel
