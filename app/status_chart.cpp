/*
 * Draws the transfer chart: a rate, a total-kilobytes and a connections line over a time axis.
 * Rate and total share a left axis that is labelled at its foot, middle and top, while connections
 * use a hidden right axis fixed at 0 to 16. Points are kept in buffers first: AddPoint appends one
 * and starts a single-shot timer, Load refills the buffers from a task's chart under that chart's
 * lock, and Clear empties them. Flush copies the buffers into the drawn series and works out the
 * axis ranges and labels again, so a burst of points costs one redraw.
 */
#include "app/status_chart.h"

#include <QCategoryAxis>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QLinearGradient>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/model/task.h"

namespace corvane {
namespace {

// The task's series are stored in this order (rate, total kilobytes, connections).
constexpr int kTaskRate = 0;
constexpr int kTaskTotal = 1;
constexpr int kTaskConnections = 2;

// The chart becomes the series' parent and owns it; the object name is what the series can be
// found by.
QLineSeries* MakeSeries(QChart& chart, const char* name, const QString& title, const QColor& color) {
    auto* series = new QLineSeries(&chart);
    series->setObjectName(QString::fromLatin1(name));
    series->setName(title);
    series->setColor(color);
    chart.addSeries(series);
    return series;
}

// The left axis's labels: at its foot, halfway up and at its top.
constexpr int kRateLabels = 3;

// A template, so the left axis can be a category axis with fixed labels while the others are value
// axes. Each axis starts at 0 to 1 until the first Flush.
template <class Axis = QValueAxis>
Axis* MakeAxis(const QString& title) {
    auto* axis = new Axis;
    axis->setTitleText(title);
    axis->setTitleBrush(Qt::white);
    axis->setLabelsBrush(Qt::white);
    axis->setGridLineColor(QColor(0x33, 0x66, 0x99));
    axis->setLinePenColor(Qt::gray);
    QFont small = axis->labelsFont();
    small.setPixelSize(7);
    axis->setLabelsFont(small);
    axis->setTitleFont(small);
    axis->setRange(0, 1);
    return axis;
}

}  // namespace

// Rounds the magnitude to hundredths and groups the whole part with commas. A minus sign is added
// only if the rounded value is not zero, and the fraction appears only when it is not zero,
// without a trailing zero. For example, 1234.5 becomes 123450 hundredths, "1234" becomes "1,234",
// and 50 cents become "5", giving "1,234.5"; -0.004 rounds to 0 and gives "0".
QString ChartValueText(double value) {
    const long long hundredths = std::llround(std::fabs(value) * 100.0);
    QString text = QString::number(hundredths / 100);
    // Commas are inserted from the right end, so earlier insertions do not shift later ones:
    // "1234567" takes one at 4 and then at 1, giving "1,234,567".
    for (qsizetype at = text.size() - 3; at > 0; at -= 3) text.insert(at, QLatin1Char(','));
    if (value < 0 && hundredths != 0) text.prepend(QLatin1Char('-'));
    if (const long long cents = hundredths % 100; cents != 0) {
        QString fraction = QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
        if (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
        text += QLatin1Char('.') + fraction;
    }
    return text;
}

TStatusChart::TStatusChart(QWidget* parent) : QChartView(parent) {
    setObjectName(QStringLiteral("chartStats"));
    setRenderHint(QPainter::Antialiasing, false);
    // Redrawing a long series costs milliseconds: points that arrive close together are drawn together.
    flush_timer_.setSingleShot(true);
    flush_timer_.setInterval(kFlushDelayMs);
    connect(&flush_timer_, &QTimer::timeout, this, &TStatusChart::Flush);
    // The view's own chart: one set over it would leave this one for the caller to delete.
    QChart* chart = this->chart();
    chart->setTitle(QStringLiteral("Transfer Rate"));
    chart->setTitleBrush(Qt::white);
    QFont title_font = chart->titleFont();
    title_font.setPixelSize(9);
    title_font.setBold(true);
    chart->setTitleFont(title_font);
    chart->legend()->hide();
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(2, 0, 2, 0);
    chart->setBackgroundRoundness(0);

    // Only the rate line shows at first; the other two series still get their points.
    rate_ = MakeSeries(*chart, "seriesTransferRate", QStringLiteral("Transfer Rate"), QColor(0xff, 0xff, 0x00));
    total_ = MakeSeries(*chart, "seriesTotalKBytes", QStringLiteral("Total Bytes Transferred"), Qt::green);
    connections_ = MakeSeries(*chart, "seriesConnections", QStringLiteral("Connections"), Qt::red);
    total_->setVisible(false);
    connections_->setVisible(false);

    axis_x_ = MakeAxis(QStringLiteral("Time (secs)"));
    axis_x_->setLabelFormat(QStringLiteral("%g"));
    axis_x_->setTickCount(6);
    axis_y_ = MakeAxis<QCategoryAxis>(QStringLiteral("( KB/sec )"));
    axis_y_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The first label sits on the axis's foot, the end of a category that starts below it.
    axis_y_->setStartValue(-1);
    axis_right_ = MakeAxis(QStringLiteral("Connections"));
    chart->addAxis(axis_x_, Qt::AlignBottom);
    chart->addAxis(axis_y_, Qt::AlignLeft);
    chart->addAxis(axis_right_, Qt::AlignRight);
    axis_right_->setVisible(false);
    // Rate and total share the left axis, so the range Flush sets from the rate also scales the
    // total line.
    for (QLineSeries* series : {rate_, total_}) {
        series->attachAxis(axis_x_);
        series->attachAxis(axis_y_);
    }
    connections_->attachAxis(axis_x_);
    connections_->attachAxis(axis_right_);
    SetGradient(true);
    Flush();  // the empty chart's labels
}

void TStatusChart::resizeEvent(QResizeEvent* event) {
    // In a short view the time axis's title takes the room its numbers need, and Qt Charts would cut
    // both to "...": the numbers matter more.
    axis_x_->setTitleVisible(height() >= kRoomForTimeTitle);
    QChartView::resizeEvent(event);
}

void TStatusChart::SetGradient(bool on) {
    gradient_ = on;
    if (on) {
        QLinearGradient gradient(0, 0, 0, 1);
        gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
        gradient.setColorAt(0, QColor(0x00, 0x33, 0x66));
        gradient.setColorAt(1, Qt::black);
        chart()->setBackgroundBrush(gradient);
    } else {
        chart()->setBackgroundBrush(Qt::black);
    }
    setBackgroundBrush(Qt::black);
    viewport()->update();
}

void TStatusChart::Clear() {
    for (auto& series : points_) series.Clear();
    max_x_ = 0;
    max_rate_ = 0;
    Flush();
}

// The buffers are emptied first, so a null chart shows an empty chart. The task's lock is held
// only while its points are copied. The time and rate maxima come from the rate series alone.
void TStatusChart::Load(TCVChart* chart) {
    for (auto& series : points_) series.Clear();
    max_x_ = 0;
    max_rate_ = 0;
    if (chart != nullptr) {
        std::lock_guard guard(chart->Lock);
        const auto& rate = chart->Series[kTaskRate];
        const auto& total = chart->Series[kTaskTotal];
        const auto& connections = chart->Series[kTaskConnections];
        for (const auto& p : rate) {
            points_[kRate].Add({p.X, p.Y});
            max_x_ = std::max(max_x_, p.X);
            max_rate_ = std::max(max_rate_, p.Y);
        }
        for (const auto& p : total) points_[kTotal].Add({p.X, p.Y});
        for (const auto& p : connections) points_[kConnections].Add({p.X, p.Y});
    }
    Flush();
}

void TStatusChart::AddPoint(double seconds, double kilobytes, double rate, int connections) {
    bool changed = points_[kRate].Add({seconds, rate});
    // Add is placed before the || so that it runs even when changed is already true.
    changed = points_[kTotal].Add({seconds, kilobytes}) || changed;
    changed = points_[kConnections].Add({seconds, static_cast<double>(connections)}) || changed;
    max_x_ = std::max(max_x_, seconds);
    max_rate_ = std::max(max_rate_, rate);
    // The maxima are updated in any case, but a flush is scheduled only when a buffer actually
    // changed.
    if (changed) ScheduleFlush();
}

// A running timer is not restarted, so the first point of a burst sets the deadline and points
// arriving after it are drawn at that same flush.
void TStatusChart::ScheduleFlush() {
    if (!flush_timer_.isActive()) flush_timer_.start();
}

// The left axis's top is 10% above the highest rate and at least 1; its labels sit at 0, half of
// the top and the top. For example, a highest rate of 50 gives a top of 55 and labels 0, 27.5 and
// 55. Calling Flush directly also stops a pending timer.
void TStatusChart::Flush() {
    flush_timer_.stop();
    rate_->replace(points_[kRate].Points());
    total_->replace(points_[kTotal].Points());
    connections_->replace(points_[kConnections].Points());
    axis_x_->setRange(0, std::max(1.0, max_x_));
    const double top = std::max(1.0, max_rate_ * 1.1);
    axis_y_->setRange(0, top);
    // The old labels are removed first, since append adds to the axis's existing categories.
    for (const QString& label : axis_y_->categoriesLabels()) axis_y_->remove(label);
    for (int i = 0; i < kRateLabels; ++i) {
        const double value = top * i / (kRateLabels - 1);
        axis_y_->append(ChartValueText(value), value);
    }
    axis_right_->setRange(0, 16);
}

}  // namespace corvane
