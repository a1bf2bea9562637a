/*
 * Paints and drives a flat button whose look comes from a horizontal strip of up to four equal
 * glyph images and a bevel chosen by its frame style. SetGlyph and SetNumGlyphs cut the strip into
 * images with the key colour cleared. Each paint picks one image by GlyphIndex from the enabled,
 * pressed and hot state, and places the glyph and caption by alignment with GlyphRect and
 * CaptionRect. The mouse handlers keep held_, pressed_, hot_ and down_ in step: a press sets
 * held_, Release clears it and clicks only on a left release inside, and a latched (down_) button
 * keeps its pressed look.
 */
#include "widgets/transparent_button.h"

#include <algorithm>

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include "widgets/skin_image.h"

namespace corvane {
namespace {

// The classic 3-D colours, from the palette.
struct BevelColours {
    QColor Highlight, Shadow, Face, DarkShadow;
};

// Light gives the highlight, Dark the shadow, Button the face and Shadow the darkest edge;
// PaintFrame and paintEvent read these by role.
BevelColours Bevel(const QPalette& palette) {
    return {palette.color(QPalette::Light), palette.color(QPalette::Dark), palette.color(QPalette::Button),
            palette.color(QPalette::Shadow)};
}

// A bevel of `width` lines inside the rectangle (left, top) to (right, bottom), both exclusive:
// top and left in one colour, bottom and right in the other. The rectangle shrinks by the width.
void Frame3D(QPainter& painter, QRect& box, const QColor& top_left, const QColor& bottom_right, int width) {
    // Each pass draws one ring and then moves all four edges in by a pixel; the second colour is
    // drawn last, so it owns the top-right and bottom-left corners. The loop stops early once the
    // box has no width or height left, so a border wider than half the button draws only what
    // fits.
    for (int i = 0; i < width && box.width() > 0 && box.height() > 0; ++i) {
        const int l = box.left(), t = box.top(), r = box.right(), b = box.bottom();
        painter.setPen(top_left);
        painter.drawLine(l, b, l, t);
        painter.drawLine(l, t, r, t);
        painter.setPen(bottom_right);
        painter.drawLine(r, t, r, b);
        painter.drawLine(r, b, l, b);
        box.adjust(1, 1, -1, -1);
    }
}

// Row and column tests; an alignment matched by none of them is centred on that axis by the
// callers below.
bool InBottomRow(TTextAlign align) {
    return align == TTextAlign::ttaBottomRight || align == TTextAlign::ttaBottom || align == TTextAlign::ttaBottomLeft;
}
bool InTopRow(TTextAlign align) {
    return align == TTextAlign::ttaTopLeft || align == TTextAlign::ttaTop || align == TTextAlign::ttaTopRight;
}
bool InLeftColumn(TTextAlign align) {
    return align == TTextAlign::ttaTopLeft || align == TTextAlign::ttaLeft || align == TTextAlign::ttaBottomLeft;
}
bool InRightColumn(TTextAlign align) {
    return align == TTextAlign::ttaTopRight || align == TTextAlign::ttaRight || align == TTextAlign::ttaBottomRight;
}

}  // namespace

// With 2 glyphs, 0 is enabled and 1 disabled; with 3 or more, 1 is disabled, 2 pressed and 0
// otherwise; one glyph starts at 0.
int GlyphIndex(int num_glyphs, int image_count, bool enabled, bool pressed_look, bool hot, TFrameStyle style,
               bool auto_gray) {
    int index = 0;
    if (num_glyphs == 2)
        index = enabled ? 0 : 1;
    else if (num_glyphs >= 3)
        index = !enabled ? 1 : pressed_look ? 2 : 0;
    // Explorer buttons stay grey until the mouse comes; a single image has no grey one (-1: none).
    if (style == TFrameStyle::fsExplorer && auto_gray && !hot)
        index = image_count - 2;
    // For a one-glyph strip images_ holds one image, so this gives 1 - 1 = 0 again.
    if (!enabled && num_glyphs == 1)
        index = image_count - 1;
    // Example: Explorer with auto gray, not hot, and 4 images gives 4 - 2 = 2; with 1 image it
    // gives -1, which fails this test, so no glyph is painted. An empty images_ also yields -1.
    return index >= 0 && index < image_count ? index : -1;
}

// Puts the glyph opposite the caption: bottom-row alignments put it at the top, top-row ones at
// the bottom, ttaLeft at the right and ttaRight at the left; corner alignments centre it across.
// Example: a 40x40 client, a 16x16 glyph, spacing 4 and ttaTop give top 40 - 16 - 4 = 20 and left
// (40 - 16) / 2 = 12.
QRect GlyphRect(QSize client, QSize glyph_box, TTextAlign align, int spacing) {
    int top;
    if (InBottomRow(align))
        top = spacing;
    else if (InTopRow(align))
        top = client.height() - glyph_box.height() - spacing;
    else
        top = (client.height() - glyph_box.height()) / 2;
    int left;
    if (align == TTextAlign::ttaLeft)
        left = client.width() - glyph_box.width() - spacing;
    else if (align == TTextAlign::ttaRight)
        left = spacing;
    else
        left = (client.width() - glyph_box.width()) / 2;
    return {QPoint(left, top), glyph_box};
}

// Vertically the caption sits beside the glyph rectangle; horizontally it is measured from the
// client edges. Continuing the example, text 12 pixels high gives top 20 - 4 - 12 = 4, just above
// the glyph.
QRect CaptionRect(QSize client, const QRect& glyph_box, QSize text, TTextAlign align, int spacing) {
    int top;
    if (InTopRow(align))
        top = glyph_box.top() - spacing - text.height();
    else if (InBottomRow(align))
        top = glyph_box.top() + glyph_box.height() + spacing;
    else
        top = (client.height() - text.height()) / 2;
    int left;
    if (InLeftColumn(align))
        left = spacing;
    else if (InRightColumn(align))
        left = client.width() - spacing - text.width();
    else
        left = (client.width() - text.width()) / 2;
    return {QPoint(left, top), text};
}

// Hover tracking by Qt is off; hot_ is set by enterEvent and leaveEvent instead.
TTransparentButton::TTransparentButton(QWidget* parent) : QAbstractButton(parent) {
    hilite_font_ = font();
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover, false);
    resize(40, 40);
}

void TTransparentButton::SetHiliteFont(const QFont& font) {
    hilite_font_ = font;
    update();
}

void TTransparentButton::SetGlyph(const QImage& glyph) {
    glyph_ = glyph;
    // The count is guessed only when the strip divides into whole squares: 64x16 gives 4, while
    // 80x16 gives 5, which falls back to 1. Any other strip keeps the current count.
    if (glyph_.height() > 0 && glyph_.width() % glyph_.height() == 0) {
        const int count = glyph_.width() / glyph_.height();
        num_glyphs_ = count > 4 ? 1 : std::max(count, 1);
    }
    RebuildImages();
    update();
}

void TTransparentButton::SetNumGlyphs(int value) {
    // Out-of-range counts are clamped rather than refused; an unchanged count skips the rebuild.
    value = std::clamp(value, 1, 4);
    if (value == num_glyphs_)
        return;
    num_glyphs_ = value;
    RebuildImages();
    update();
}

// images_ stays empty for a null strip or one narrower than the count, and CurrentGlyphIndex then
// yields -1.
void TTransparentButton::RebuildImages() {
    images_.clear();
    if (glyph_.isNull())
        return;
    // Columns left over when the width is not a multiple of the count are never copied into any
    // image.
    const int width = glyph_.width() / num_glyphs_;
    if (width < 1)
        return;
    // The key colour is the strip's bottom-left pixel, as in the skin's bitmaps.
    QImage strip = glyph_.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = strip.pixel(0, strip.height() - 1);
    for (int y = 0; y < strip.height(); ++y) {
        // The ARGB32 conversion makes each scan line an array of QRgb for this cast; the match
        // compares all four channels, so only pixels exactly equal to the key become fully
        // transparent.
        auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
        for (int x = 0; x < strip.width(); ++x) {
            if (line[x] == key)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    for (int i = 0; i < num_glyphs_; ++i)
        images_.push_back(strip.copy(i * width, 0, width, strip.height()));
}

// pressed_ follows down_ here, and the mouse handlers leave pressed_ alone while down_ holds.
void TTransparentButton::SetDown(bool value) {
    if (value == down_)
        return;
    down_ = value;
    pressed_ = value;
    update();
}

int TTransparentButton::CurrentGlyphIndex() const {
    return GlyphIndex(num_glyphs_, static_cast<int>(images_.size()), isEnabled(), pressed_, hot_, frame_style_,
                      auto_gray_);
}

// Two passes: the first fills with the hot or normal colour unless transparent_ and, for the
// regular and indent styles, draws an outer border; the second draws the raised or sunken bevel
// from rect() inward.
void TTransparentButton::PaintFrame(QPainter& painter) {
    const BevelColours c = Bevel(palette());
    const int w = width(), h = height();
    const QColor fill = hot_ ? hilite_color_ : color_;
    QRect box;
    switch (frame_style_) {
    case TFrameStyle::fsRegular:
        box = QRect(1, 1, w - 1, h - 1);
        if (!transparent_)
            painter.fillRect(box, fill);
        Frame3D(painter, box, Qt::black, Qt::black, border_width_);
        break;
    case TFrameStyle::fsIndent:
        box = QRect(0, 0, w - 1, h - 1);
        if (!transparent_)
            painter.fillRect(box, fill);
        Frame3D(painter, box, c.Shadow, c.Shadow, border_width_);
        // A highlight ring one pixel right and down of the shadow ring gives the indent style an
        // etched edge.
        box = QRect(1, 1, w - 1, h - 1);
        Frame3D(painter, box, c.Highlight, c.Highlight, border_width_);
        break;
    default:
        if (!transparent_)
            painter.fillRect(rect(), fill);
        break;
    }

    // The sunken look needs both a press and show_pressed_; with show_pressed_ off, a pressed
    // regular or indent button is drawn raised.
    const bool look = pressed_ && show_pressed_;
    box = rect();
    switch (frame_style_) {
    case TFrameStyle::fsRegular:
    case TFrameStyle::fsIndent:
        if (look) {
            Frame3D(painter, box, Qt::black, c.Highlight, border_width_);
            Frame3D(painter, box, c.Shadow, c.Face, border_width_);
        } else if (frame_style_ == TFrameStyle::fsRegular) {
            Frame3D(painter, box, c.Highlight, Qt::black, border_width_);
            Frame3D(painter, box, c.Face, c.Shadow, border_width_);
        } else {
            Frame3D(painter, box, c.Shadow, c.Highlight, border_width_);
        }
        break;
    case TFrameStyle::fsExplorer:
        // Explorer style draws no frame until the mouse is over the button or it is latched down;
        // a press with show_pressed_ off draws the raised frame.
        if (pressed_ && (hot_ || down_)) {
            if (show_pressed_)
                Frame3D(painter, box, c.Shadow, c.Highlight, border_width_);
            else
                Frame3D(painter, box, c.Highlight, c.Shadow, border_width_);
        } else if (hot_) {
            Frame3D(painter, box, c.Highlight, c.Shadow, border_width_);
        }
        break;
    case TFrameStyle::fsNone:
        break;
    case TFrameStyle::fsLight:
        // The light, dark and mono styles draw one line whatever border_width_ is, swapping their
        // two colours for the pressed look.
        Frame3D(painter, box, look ? c.Shadow : c.Highlight, look ? c.Highlight : c.Shadow, 1);
        break;
    case TFrameStyle::fsDark:
        Frame3D(painter, box, look ? c.DarkShadow : c.Face, look ? c.Face : c.DarkShadow, 1);
        break;
    case TFrameStyle::fsMono:
        Frame3D(painter, box, look ? c.DarkShadow : c.Highlight, look ? c.Highlight : c.DarkShadow, 1);
        break;
    }
}

void TTransparentButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintFrame(painter);

    const bool shift = pressed_ && show_pressed_;
    const QPoint offset = shift ? QPoint(1, 1) : QPoint(0, 0);
    const int image_width = images_.empty() ? 0 : images_.front().width();
    // One image wide, or the whole strip wide before any images are cut, and as tall as the strip.
    const QSize glyph_box(image_width < 1 ? glyph_.width() : image_width, glyph_.height());
    const QRect glyph_rect = GlyphRect(size(), glyph_box, text_align_, spacing_);
    const int index = CurrentGlyphIndex();
    if (index >= 0) {
        const QImage& image = images_[static_cast<std::size_t>(index)];
        // Opaque buttons paint the face colour under the image, so its cleared key pixels show
        // that colour.
        if (!transparent_)
            painter.fillRect(QRect(glyph_rect.topLeft() + offset, image.size()), Bevel(palette()).Face);
        painter.drawImage(glyph_rect.topLeft() + offset, image);
    }

    if (text().isEmpty())
        return;
    painter.setFont(hot_ ? hilite_font_ : font());
    const int flags = Qt::TextShowMnemonic | (word_wrap_ ? Qt::TextWordWrap : Qt::TextSingleLine);
    // Measured inside the button with the same wrapping flags used to draw, so a wrapped caption's
    // full height reaches CaptionRect.
    const QSize text_size = painter.fontMetrics().boundingRect(rect(), flags, text()).size();
    const QRect caption = CaptionRect(size(), glyph_rect, text_size, text_align_, spacing_).translated(offset);
    const int draw_flags = flags | Qt::AlignCenter | Qt::TextDontClip;
    // A disabled caption is embossed: a highlight copy one pixel down and right, then the shadow
    // copy at the caption rectangle over it.
    if (!isEnabled()) {
        const BevelColours c = Bevel(palette());
        painter.setPen(c.Highlight);
        painter.drawText(caption.translated(1, 1), draw_flags, text());
        painter.setPen(c.Shadow);
    } else {
        painter.setPen(hot_ ? hilite_font_color_ : font_color_);
    }
    painter.drawText(caption, draw_flags, text());
}

void TTransparentButton::mousePressEvent(QMouseEvent* event) {
    // held_ blocks a second press, from another mouse button or a double click, until Release
    // clears it.
    if (!isEnabled() || held_)
        return;
    const QPoint point = event->position().toPoint();
    held_ = true;
    if (movable_)
        drag_origin_ = point;
    emit MouseDown(event->button(), point);
    if (rect().contains(point)) {
        pressed_ = true;
        update();
    }
    // A drop-down menu opens for any button; the popup menu opens only for the right button.
    QMenu* menu = dropdown_menu_ ? dropdown_menu_.data()
                                 : event->button() == Qt::RightButton ? popup_menu_.data() : nullptr;
    if (!menu)
        return;
    // The menu takes the mouse until it closes; then the press ends, without a click, and the
    // release that follows finds no press under way. It ends as the menu hides: a chosen entry runs
    // before exec returns, and one that opens a dialog would leave the button pressed behind it.
    const QPointer<TTransparentButton> self(this);
    const Qt::MouseButton button = event->button();
    const auto end_press = [this, button] { Release(button, mapFromGlobal(QCursor::pos()), false); };
    const QMetaObject::Connection hidden = connect(menu, &QMenu::aboutToHide, this, end_press);
    // Opens at the button's bottom-left corner in screen coordinates.
    menu->exec(mapToGlobal(QPoint(0, height())));
    disconnect(hidden);
    // Release returns at once when held_ is already false, so this call only ends a press that
    // aboutToHide did not.
    if (self)
        end_press();
}

void TTransparentButton::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    emit MouseMove(point);
    if (!held_)
        return;
    if (movable_) {
        // Example: pressed at (5, 5) and now at (15, 8), the offset (10, 3) mapped to the parent
        // is the old position plus (10, 3), so the grab point stays under the cursor.
        move(mapToParent(point - drag_origin_));
        return;
    }
    const bool inside = rect().contains(point);
    // While held, the pressed look follows the cursor in and out of the button, except for a
    // latched button, which keeps it.
    if (!down_ && inside != pressed_) {
        pressed_ = inside;
        update();
    }
}

void TTransparentButton::mouseReleaseEvent(QMouseEvent* event) {
    Release(event->button(), event->position().toPoint(), true);
}

// Ends a press for both a real release and a closing menu; may_click false ends it without a
// click. MouseUp is emitted either way.
void TTransparentButton::Release(Qt::MouseButton button, QPoint point, bool may_click) {
    if (!isEnabled() || !held_)
        return;
    held_ = false;
    if (!down_) {
        pressed_ = false;
        update();
    }
    emit MouseUp(button, point);
    // Releasing outside the button, after dragging off it, cancels the click.
    if (may_click && button == Qt::LeftButton && rect().contains(point))
        click();
}

// Double clicks arrive as presses: the button counts each press.
void TTransparentButton::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void TTransparentButton::enterEvent(QEnterEvent* event) {
    // A disabled button ignores entry and exit, so hot_ is never set while disabled.
    if (isEnabled()) {
        hot_ = true;
        emit MouseEnter();
        update();  // transparent buttons too: the hot frame and colours must show
    }
    QAbstractButton::enterEvent(event);
}

void TTransparentButton::leaveEvent(QEvent* event) {
    if (isEnabled()) {
        hot_ = false;
        emit MouseExit();
        update();
    }
    QAbstractButton::leaveEvent(event);
}

void TTransparentButton::changeEvent(QEvent* event) {
    // Dropping held_ makes Release ignore the release of a press cut short by disabling.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        hot_ = false;
        held_ = false;
        pressed_ = down_;  // a latched button stays latched
        update();
    }
    QAbstractButton::changeEvent(event);
}

// Returns false and leaves the button untouched when the skin image cannot be loaded.
bool LoadSkinGlyph(TTransparentButton& button, const std::string& name) {
    const QImage strip = LoadSkinImage(name);
    if (strip.isNull())
        return false;
    button.SetGlyph(strip);
    return true;
}

}  // namespace corvane
