/*
 * Applies a seven-parameter similarity transform, output = t + k R input, and its inverse. The
 * constructor does all the trigonometry and inverts k R once, so Forward and Inverse cost only a
 * few products for each point and change no state.
 */
#include "foundation/geodesy/HelmertShift.h"

#include <cmath>

#include "foundation/geodesy/GeodesyConstants.h"

namespace nvs::geodesy {

HelmertShift::HelmertShift(const SevenParameters& p) {
    // Arc-seconds to radians: 1 arc-second becomes about 4.848e-6.
    const double rx = Radians(p.rx / 3600.0);
    const double ry = Radians(p.ry / 3600.0);
    const double rz = Radians(p.rz / 3600.0);
    // A ppm of 20 gives 1.00002, which is about 127 m over an earth radius.
    k_ = 1 + p.ppm * 1e-6;
    t_[0] = p.tx;
    t_[1] = p.ty;
    t_[2] = p.tz;
    const double cx = std::cos(rx), sx = std::sin(rx);
    const double cy = std::cos(ry), sy = std::sin(ry);
    const double cz = std::cos(rz), sz = std::sin(rz);
    // For small angles the rows are close to (1, rz, -ry), (-rz, 1, rx), (ry, -rx, 1). Flipping
    // the signs of the angles would give the opposite rotation convention.
    r_[0][0] = cy * cz;
    r_[0][1] = cx * sz + sx * sy * cz;
    r_[0][2] = sx * sz - cx * sy * cz;
    r_[1][0] = -cy * sz;
    r_[1][1] = cx * cz - sx * sy * sz;
    r_[1][2] = sx * cz + cx * sy * sz;
    r_[2][0] = sy;
    r_[2][1] = -sx * cy;
    r_[2][2] = cx * cy;

    // In-place Gauss-Jordan inversion of k*R without pivot search: a rotation scaled by a
    // factor near 1 has a dominant diagonal, so no exchange is ever needed.
    double (&m)[3][3] = inv_;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = k_ * r_[i][j];
    // Each pass stores the negated reciprocal of the pivot, so the passes end with minus the
    // inverse, and the last loop flips every sign. For a lone element 2, that is -0.5, then 0.5.
    for (int piv = 0; piv < 3; ++piv) {
        m[piv][piv] = -1.0 / m[piv][piv];
        for (int i = 0; i < 3; ++i)
            if (i != piv) m[i][piv] *= m[piv][piv];
        for (int i = 0; i < 3; ++i) {
            if (i == piv) continue;
            for (int j = 0; j < 3; ++j)
                if (j != piv) m[i][j] += m[i][piv] * m[piv][j];
        }
        // The pivot row is scaled last because the update above needs its old values.
        for (int j = 0; j < 3; ++j)
            if (j != piv) m[piv][j] *= m[piv][piv];
    }
    for (auto& row : m)
        for (double& v : row) v = -v;
}

void HelmertShift::Forward(double x, double y, double z, double& xo, double& yo,
                           double& zo) const {
    xo = t_[0] + k_ * (r_[0][0] * x + r_[0][1] * y + r_[0][2] * z);
    yo = t_[1] + k_ * (r_[1][0] * x + r_[1][1] * y + r_[1][2] * z);
    zo = t_[2] + k_ * (r_[2][0] * x + r_[2][1] * y + r_[2][2] * z);
}

void HelmertShift::Inverse(double x, double y, double z, double& xo, double& yo,
                           double& zo) const {
    // The translation was added last in Forward, so it comes off first. inv_ then undoes rotation
    // and scale together.
    const double dx = x - t_[0], dy = y - t_[1], dz = z - t_[2];
    xo = inv_[0][0] * dx + inv_[0][1] * dy + inv_[0][2] * dz;
    yo = inv_[1][0] * dx + inv_[1][1] * dy + inv_[1][2] * dz;
    zo = inv_[2][0] * dx + inv_[2][1] * dy + inv_[2][2] * dz;
}

}  // namespace nvs::geodesy
