// The Result page: the "Show results" button, the two read-only result boxes, and under
// them the assessment record (record_group.cpp).
#include "form1.hpp"
#include "form_layout.hpp"
#include "kestrel/locale_conventions.hpp"

namespace kestrel {

using namespace form_layout;

namespace {

QLineEdit* result_box(page_sizer& sizer, QWidget* page, const char* name, const QString& caption) {
    auto* box = make<QLineEdit>(page, name);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A text box loads its font as soon as it is given one.
    sizer.run([box] { box->setFont(layout_font(11.25, true)); });
    box->setAccessibleName(caption);
    // A read-only box wears the dialog colour, not an editable box's white.
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    box->setPalette(pal);
    return box;
}

} // namespace

void Form1::build_result_tab() {
    QWidget* page = Result;
    auto& sizer = *new page_sizer(page, true);
    const QFont caption = layout_font(11.25);

    button1 = make<enter_button>(page, "button1");
    button1->setText(QStringLiteral("Show results"));
    button1->setFont(caption);
    button1->setAutoDefault(false); // Enter elsewhere does not request results
    place_box(sizer, button1, scale_, 325, 257, 121, 30);

    label5 = label(page, "label5", QStringLiteral("General public"), caption);
    place_auto(sizer, label5, scale_, 231, 153);
    label6 = label(page, "label6", QStringLiteral("Occupational"), caption);
    place_auto(sizer, label6, scale_, 466, 153);

    textBox1 = result_box(sizer, page, "textBox1", QStringLiteral("General public"));
    place_box(sizer, textBox1, scale_, 183, 182, 150, 24);
    textBox2 = result_box(sizer, page, "textBox2", QStringLiteral("Occupational"));
    place_box(sizer, textBox2, scale_, 411, 185, 150, 24);
    label17 = label(page, "label17", QStringLiteral("EIRP:"), layout_font(18, true));
    place(label17, scale_, 345, 88, 82, 31);
    label17->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label18 = label(page, "label18", QStringLiteral("[W]"), caption);
    place_auto(sizer, label18, scale_, 339, 188);
    label19 = label(page, "label19", QStringLiteral("[W]"), caption);
    place_auto(sizer, label19, scale_, 567, 188);

    sizer.run([this] {
        // Each caption ends at the right edge of its box, over the right-aligned result,
        // and each unit starts 6 pixels right of its box.
        const int gap = scale_.size(6, 0).width();
        label5->move(textBox1->geometry().right() + 1 - label5->width(), label5->y());
        label6->move(textBox2->geometry().right() + 1 - label6->width(), label6->y());
        label18->move(textBox1->geometry().right() + 1 + gap, label18->y());
        label19->move(textBox2->geometry().right() + 1 + gap, label19->y());
        if (label17->width() < label17->sizeHint().width()) {
            label17->resize(label17->sizeHint().width(), label17->height());
        }
    });

    build_record_group(page, sizer);
}

void Form1::button1_Click() {
    // The results request, step by step as results_request makes it, so that what the
    // record needs of it is kept: the texts as typed, the inputs as read, the conventions.
    const number_conventions display = user_number_conventions();
    const choice codes = decision;
    std::array<std::string, all_entry_fields.size()> typed;
    for (const entry_field f : all_entry_fields) {
        typed[static_cast<std::size_t>(f)] = box(f)->text().toStdString();
    }
    const std::optional<inputs> in = read_request(*this, codes);
    if (!in) {
        return;
    }
    const thresholds result = compute_thresholds(codes, *in);
    kept_request kept{codes,
                      *in,
                      record_entries(codes, typed),
                      {result, validity_notes(codes, *in, result)},
                      format_eirp(result.eirp_public, display),
                      format_eirp(result.eirp_occupational, display),
                      display};
    show_results(kept.public_text, kept.occupational_text);
    kept_ = std::move(kept);
    show_assessment();
    announce_results();
}

} // namespace kestrel
