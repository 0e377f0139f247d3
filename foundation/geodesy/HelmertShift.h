#pragma once
// Seven-parameter similarity transformation between a datum and WGS-84, in the
// coordinate-frame convention:
//
//   X_wgs = T + k * R * X_datum,   k = 1 + ppm * 1e-6,   R = R3(rz) * R2(ry) * R1(rx)
//
// with the full rotation matrix (no small-angle simplification); for small angles R is
// (1, rz, -ry), (-rz, 1, rx), (ry, -rx, 1): a positive rotation turns the frame, not the
// point. Rotations are given in arc-seconds, translations in metres. The inverse uses the
// matrix k*R inverted by a Gauss-Jordan sweep (no row exchanges), which equals R^T / k up to
// rounding. Immutable after construction.
namespace nvs::geodesy {

struct SevenParameters {
    double ppm = 0;
    double rx = 0, ry = 0, rz = 0;  // arc-seconds
    double tx = 0, ty = 0, tz = 0;  // metres
};

class HelmertShift {
public:
    explicit HelmertShift(const SevenParameters& p);

    // Datum to WGS-84.
    void Forward(double x, double y, double z, double& xo, double& yo, double& zo) const;
    // WGS-84 to the datum.
    void Inverse(double x, double y, double z, double& xo, double& yo, double& zo) const;

    double Scale() const { return k_; }

private:
    double k_;
    double r_[3][3];
    double inv_[3][3];
    double t_[3];
};

}  // namespace nvs::geodesy
