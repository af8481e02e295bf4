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
    auto kept = std::make_unique<kept_request>();
    kept->codes = decision;
    kept->conventions = user_number_conventions();
    box_states states{};
    for (const entry_field f : all_entry_fields) {
        const auto i = static_cast<std::size_t>(f);
        kept->texts[i] = box(f)->text().toStdString();
        states[i] = {kept->texts[i], box(f)->isEnabled()};
    }
    results_request(states, kept->codes, kept->request);
    // Each message box is dismissed before the next event is shown, as the request made them.
    for (const request_event& e : kept->request.events) {
        if (e.what == request_event::kind::rewrite) {
            box(e.field)->setText(QString::fromStdString(e.text));
        } else {
            show_error(e.text);
        }
    }
    if (!kept->request.values) {
        return;
    }
    kept->judged = evaluate(kept->codes, *kept->request.values, std::nullopt).result;
    show_results(format_eirp(kept->judged.values.eirp_public, kept->conventions),
                 format_eirp(kept->judged.values.eirp_occupational, kept->conventions));
    kept_ = std::move(kept);
    show_assessment();
    announce_results();
}

} // namespace kestrel
