/*
 * Derives one length from a diagram's geometry. DrawingUnit collects the symbol centres,
 * NearestDistances turns them into one distance for each symbol that has a neighbour at another
 * spot, and the median of these goes through RoundToPreferred. When no such distance exists,
 * Extent gives a span over symbols and connector points to work from, and a drawing without a span
 * gets kDefaultUnit.
 */
#include "diagram/DrawingUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kDefaultUnit = 0.1;

// Nearest-neighbour distances: over the points sorted by X, each point
// looks left and right only as far as its nearest neighbour so far.
std::vector<double> NearestDistances(std::vector<QPointF> points) {
    std::sort(points.begin(), points.end(),
              [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    std::vector<double> nearest;
    const auto n = std::ptrdiff_t(points.size());
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        double best = std::numeric_limits<double>::infinity();
        // False ends the walk in that direction: the points are in X order, so those further on
        // are at least as far away in X alone.
        const auto look = [&](std::ptrdiff_t j) {
            const double dx = std::fabs(points[size_t(j)].x() - points[size_t(i)].x());
            if (dx >= best) return false;
            const double d = std::hypot(dx, points[size_t(j)].y() - points[size_t(i)].y());
            // Symbols on one spot say nothing of the spacing.
            if (d > 0) best = std::min(best, d);
            return true;
        };
        for (std::ptrdiff_t j = i + 1; j < n && look(j); ++j) {
        }
        for (std::ptrdiff_t j = i - 1; j >= 0 && look(j); --j) {
        }
        // A point with no neighbour at another spot still has infinity here and adds nothing, so
        // the result can be shorter than the input, or empty.
        if (std::isfinite(best)) nearest.push_back(best);
    }
    return nearest;
}

double Extent(const FlowsheetDiagram& diagram) {
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    const auto take = [&](double x, double y) {
        low = std::min({low, x, y});
        high = std::max({high, x, y});
    };
    for (const auto& s : diagram.Symbols) take(s.X, s.Y);
    for (const auto& c : diagram.Connectors)
        for (const auto& p : c.Points)
            if (p) take(p->x(), p->y());
    // With nothing taken, low is still plus infinity and high minus infinity, so the test fails
    // and the extent is 0.
    return high > low ? high - low : 0;
}

}  // namespace

double RoundToPreferred(double length) {
    if (!(length > 0) || !std::isfinite(length)) return kDefaultUnit;
    // For 0.34 the decade is 0.1 and the choice falls on 0.5: its ratio to 0.34 is 1.47, while
    // 0.34 is 1.7 times 0.2. By plain difference 0.2 would have won.
    const double decade = std::pow(10.0, std::floor(std::log10(length)));
    double best = decade;
    // The step of 10 lets a length high in its decade round up into the next: 8 gives 10, not 5.
    for (double step : {1.0, 2.0, 5.0, 10.0}) {
        const double candidate = step * decade;
        if (std::fabs(std::log(candidate / length)) < std::fabs(std::log(best / length)))
            best = candidate;
    }
    return best;
}

double DrawingUnit(const FlowsheetDiagram& diagram) {
    std::vector<QPointF> centres;
    centres.reserve(diagram.Symbols.size());
    for (const auto& s : diagram.Symbols) centres.emplace_back(s.X, s.Y);
    std::vector<double> nearest = NearestDistances(std::move(centres));
    if (!nearest.empty()) {
        // The upper median for an even count: of four distances, the third smallest. nth_element
        // puts just that one in place, which is cheaper than a full sort.
        const auto middle = nearest.begin() + std::ptrdiff_t(nearest.size() / 2);
        std::nth_element(nearest.begin(), middle, nearest.end());
        return RoundToPreferred(*middle);
    }
    // One symbol or none: a fifth of the drawing's extent.
    const double extent = Extent(diagram);
    return extent > 0 ? RoundToPreferred(extent / 5) : kDefaultUnit;
}
