#pragma once

#include <cstddef>
#include <optional>

// Least squares through count points (x(i), y(i)), taken about their means so
// that large values (times in nanoseconds) keep their precision.
struct LineFit
{
    double meanX = 0;
    double meanY = 0;
    std::optional<double> slope;  // none while the points do not spread along x
};

template<typename X, typename Y>
LineFit fitLine(std::size_t count, X x, Y y)
{
    LineFit fit;
    if (count == 0)
        return fit;
    for (std::size_t i = 0; i < count; ++i) {
        fit.meanX += x(i);
        fit.meanY += y(i);
    }
    fit.meanX /= double(count);
    fit.meanY /= double(count);
    double covariance = 0;
    double variance = 0;
    for (std::size_t i = 0; i < count; ++i) {
        covariance += (x(i) - fit.meanX) * (y(i) - fit.meanY);
        variance += (x(i) - fit.meanX) * (x(i) - fit.meanX);
    }
    if (variance > 0)
        fit.slope = covariance / variance;
    return fit;
}
