#include "widgets/track_bar95.h"

#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <algorithm>

namespace corvane {
namespace {

// Gives the owning track bar's handle thickness when it asks for a fixed one.
class FixedThumbStyle : public QProxyStyle {
public:
    explicit FixedThumbStyle(TTrackBar95& owner) : QProxyStyle(nullptr), owner_(&owner) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        const int base = QProxyStyle::pixelMetric(metric, option, widget);
        // Styles ask without naming the widget; this style serves only its owner.
        if (!owner_ || !owner_->FixedLength() || owner_->ThumbSize() <= 0)
            return base;
        // Some styles size the handle by the one, some by the other.
        if (metric == PM_SliderControlThickness || metric == PM_SliderThickness)
            return owner_->ThumbSize();
        return base;
    }

private:
    QPointer<TTrackBar95> owner_;
};

}  // namespace

TTrackBar95::TTrackBar95(QWidget* parent) : TTrackBar95(Qt::Horizontal, parent) {}

TTrackBar95::TTrackBar95(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
    auto* style = new FixedThumbStyle(*this);
    style->setParent(this);
    setStyle(style);
}

void TTrackBar95::SetFixedLength(bool value) {
    if (value == fixed_length_)
        return;
    fixed_length_ = value;
    StyleChanged();
}

void TTrackBar95::SetThumbSize(int value) {
    if (value == thumb_size_)
        return;
    thumb_size_ = value;
    StyleChanged();
}

void TTrackBar95::SetThumb(bool value) {
    if (value == thumb_)
        return;
    thumb_ = value;
    update();
}

void TTrackBar95::SetSelEnabled(bool value) {
    if (value == sel_enabled_)
        return;
    sel_enabled_ = value;
    update();
}

void TTrackBar95::SetSelStart(int value) {
    if (value == sel_start_)
        return;
    sel_start_ = value;
    update();
}

void TTrackBar95::SetSelEnd(int value) {
    if (value == sel_end_)
        return;
    sel_end_ = value;
    update();
}

void TTrackBar95::StyleChanged() {
    updateGeometry();
    update();
}

QRect TTrackBar95::HandleRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

QRect TTrackBar95::SelectionRect() const {
    const int from = std::clamp(sel_start_, minimum(), maximum());
    const int to = std::clamp(sel_end_, minimum(), maximum());
    if (!sel_enabled_ || from >= to)
        return {};
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const bool horizontal = orientation() == Qt::Horizontal;
    // A value sits where the handle's middle stands for it.
    const int length = horizontal ? handle.width() : handle.height();
    const int first = horizontal ? groove.left() : groove.top();
    const int span = (horizontal ? groove.width() : groove.height()) - length;
    const auto at = [&](int value) {
        return first + length / 2 + QStyle::sliderPositionFromValue(minimum(), maximum(), value, span, option.upsideDown);
    };
    const int a = std::min(at(from), at(to));
    const int b = std::max(at(from), at(to));
    // Inside the groove, across its middle half.
    const QRect across = horizontal ? QRect(a, groove.top(), b - a + 1, groove.height())
                                    : QRect(groove.left(), a, groove.width(), b - a + 1);
    const int inset = (horizontal ? groove.height() : groove.width()) / 4;
    return horizontal ? across.adjusted(0, inset, 0, -inset) : across.adjusted(inset, 0, -inset, 0);
}

void TTrackBar95::paintEvent(QPaintEvent* event) {
    const QRect selection = SelectionRect();
    if (thumb_ && selection.isEmpty()) {
        QSlider::paintEvent(event);
        return;
    }
    // Groove and ticks, the selected range over the groove, then the handle over both.
    QStylePainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderGroove;
    if (tickPosition() != NoTicks)
        option.subControls |= QStyle::SC_SliderTickmarks;
    option.activeSubControls = QStyle::SC_None;
    // Styles that fill the groove up to the handle would blur the range into that fill: with a range
    // shown, the range is the groove's only mark.
    if (!selection.isEmpty())
        option.sliderPosition = option.sliderValue = minimum();
    painter.drawComplexControl(QStyle::CC_Slider, option);
    if (!selection.isEmpty())
        painter.fillRect(selection, palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                                    QPalette::Highlight));
    if (!thumb_)
        return;
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderHandle;
    painter.drawComplexControl(QStyle::CC_Slider, option);
}

}  // namespace corvane
