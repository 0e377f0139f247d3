/*
 * Carries the geodetic settings from the settings file to a grid position. The parameters stay
 * text from reading onwards, so they can be compared as written and joined into the
 * space-separated strings that the geodesy functions take; ProjectFix parses numbers only for the
 * projection in use. A fix goes one of two ways, chosen by useLcc: transverse Mercator, where one
 * call gets both datum and projection texts, or Lambert, where the datum transform runs first and
 * its result is then projected.
 */
#include "gnss/GeodeticSetup.h"

#include <cmath>
#include <sstream>

#include "foundation/DecimalText.h"
#include "foundation/geodesy/Geodesy.h"
#include "platform/IniFile.h"

namespace nvs {
namespace {

// Trims blanks and tabs at both ends before parsing, and turns down infinities and NaN as well.
// The message quotes the untrimmed text, so the user sees what is really stored; reason may be
// null.
bool Number(const std::string& text, const char* what, double& out, std::string* reason) {
    std::string t = text;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.erase(t.begin());
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    if (IniFile::ParseFloat(t, out) && std::isfinite(out)) return true;
    if (reason) *reason = std::string(what) + " \"" + text + "\" is not a number";
    return false;
}

// Reads exactly count numbers from a result text; "0" and the empty text are failures.
bool ReadNumbers(const std::string& text, int count, double* out) {
    if (text.empty() || text == "0") return false;
    std::istringstream in(text);
    // The classic locale keeps the point as decimal mark, whatever the program's global locale is.
    in.imbue(std::locale::classic());
    // Text after the last wanted number is ignored. On failure the first elements of out may
    // already be filled.
    for (int i = 0; i < count; ++i)
        if (!(in >> out[i]) || !std::isfinite(out[i])) return false;
    return true;
}

}  // namespace

GeodeticParameters GeodeticParametersFromSettings(const IniFile& ini) {
    constexpr const char* g = "GEODETIC_PARAMETERS";
    const auto text = [&](const char* key) { return ini.ReadString(g, key, ""); };
    const auto flag = [&](const char* key, bool fallback) {
        int value = 0;
        // Text that does not parse as an integer takes the fallback; a parsed value is true unless
        // it is 0, so -1 counts as true.
        return IniFile::ParseInteger(ini.ReadString(g, key, ""), value) ? value != 0 : fallback;
    };
    GeodeticParameters p;
    p.semiMajorAxis = text("SemiMajorAxis");
    p.flattening = text("InverseFlattening");
    p.rotationX = text("X_Rotation");
    p.rotationY = text("Y_Rotation");
    p.rotationZ = text("Z_Rotation");
    p.shiftX = text("X_Shift");
    p.shiftY = text("Y_Shift");
    p.shiftZ = text("Z_Shift");
    p.scalePpm = text("Scale_PPM");
    p.centralMeridian = text("Central_Meridian");
    p.referenceLatitude = text("Reference_Latitude");
    p.scaleFactor = text("Scale_Factor");
    p.falseEasting = text("False_Easting");
    p.falseNorthing = text("False_Northing");
    p.useTm = flag("Use Projection", true);
    p.useLcc = !p.useTm;
    p.useDtp = flag("Use DTP", true);
    p.datumName = text("Name of Datum");
    p.lccParallel1 = text("eLCCSP1");
    p.lccParallel2 = text("eLCCSP2");
    p.lccScale = text("eLCCSF");
    p.lccOriginLatitude = text("eLCCCP");
    p.lccCentralMeridian = text("eLCCM");
    p.lccFalseEasting = text("eLCCFE");
    p.lccFalseNorthing = text("eLCCFN");
    // This key has the last word. If it parses, it decides both flags; otherwise the choice made
    // from "Use Projection" stands. With both keys at 1, useLcc ends true and useTm false. The
    // next line keeps the two opposite.
    p.useLcc = flag("cbUseLCCProjection", p.useLcc);
    p.useTm = !p.useLcc;
    p.lambert1 = flag("cLambert1", false);
    return p;
}

// Compares texts, not numbers, so "500000" and "500000.0" count as different. An entry reads like
// "FE 500000 (stored 0)". useTm has no entry of its own, since GeodeticParametersFromSettings
// keeps it the opposite of useLcc.
std::vector<std::string> GeodeticDifferences(const GeodeticParameters& shown, const GeodeticParameters& stored) {
    std::vector<std::string> out;
    const auto text = [&](const char* caption, const std::string GeodeticParameters::*field) {
        if (shown.*field != stored.*field)
            out.push_back(std::string(caption) + " " + shown.*field + " (stored " + stored.*field + ")");
    };
    const auto flag = [&](const char* caption, bool GeodeticParameters::*field) {
        if (shown.*field != stored.*field)
            out.push_back(std::string(caption) + " " + (shown.*field ? "Yes" : "No") + " (stored " +
                          (stored.*field ? "Yes" : "No") + ")");
    };
    text("Semi-Major Axis", &GeodeticParameters::semiMajorAxis);
    text("Flattening", &GeodeticParameters::flattening);
    text("Name of Datum", &GeodeticParameters::datumName);
    flag("Use DTP", &GeodeticParameters::useDtp);
    text("X Rotation", &GeodeticParameters::rotationX);
    text("Y Rotation", &GeodeticParameters::rotationY);
    text("Z Rotation", &GeodeticParameters::rotationZ);
    text("X Shift", &GeodeticParameters::shiftX);
    text("Y Shift", &GeodeticParameters::shiftY);
    text("Z Shift", &GeodeticParameters::shiftZ);
    text("Scale PPM", &GeodeticParameters::scalePpm);
    flag("Use LCC", &GeodeticParameters::useLcc);
    text("CM", &GeodeticParameters::centralMeridian);
    text("Ref Lat", &GeodeticParameters::referenceLatitude);
    text("SF", &GeodeticParameters::scaleFactor);
    text("FE", &GeodeticParameters::falseEasting);
    text("FN", &GeodeticParameters::falseNorthing);
    flag("Lambert 1", &GeodeticParameters::lambert1);
    text("LCC SP1", &GeodeticParameters::lccParallel1);
    text("LCC SP2", &GeodeticParameters::lccParallel2);
    text("LCC SF", &GeodeticParameters::lccScale);
    text("LCC CP", &GeodeticParameters::lccOriginLatitude);
    text("LCC CM", &GeodeticParameters::lccCentralMeridian);
    text("LCC FE", &GeodeticParameters::lccFalseEasting);
    text("LCC FN", &GeodeticParameters::lccFalseNorthing);
    return out;
}

// The WGS 84 text stands first, the project's own ellipsoid second.
std::string EllipsoidPairFor(const GeodeticParameters& p) {
    return std::string(Wgs84EllipsoidText) + " " + p.semiMajorAxis + " " + p.flattening;
}

// The values are told apart only by their order, so an empty one would move the later ones up.
// ProjectFix parses all five before it uses this text.
std::string TmParametersFor(const GeodeticParameters& p) {
    return p.centralMeridian + " " + p.referenceLatitude + " " + p.scaleFactor + " " + p.falseEasting + " " +
           p.falseNorthing;
}

// After the ellipsoid the order is scale, three rotations, three shifts, which is not the order in
// which the settings are read.
std::string DatumParametersFor(const GeodeticParameters& p) {
    return std::string(Wgs84DatumBlock) + "  " + p.semiMajorAxis + " " + p.flattening + " " + p.scalePpm + " " +
           p.rotationX + " " + p.rotationY + " " + p.rotationZ + " " + p.shiftX + " " + p.shiftY + " " + p.shiftZ;
}

// On false, out keeps its earlier contents, because it is written only once easting and northing
// are known; reason, when given, then holds the cause.
bool ProjectFix(const GeodeticParameters& p, double latitude, double longitude, double height, GridFix& out,
                std::string* reason) {
    double a = 0, f = 0;
    if (!Number(p.semiMajorAxis, "Semi Major Axis", a, reason) || !Number(p.flattening, "Flattening", f, reason))
        return false;
    const std::string datum = DatumParametersFor(p);
    if (!p.useLcc) {
        double cm = 0, lat0 = 0, k0 = 0, fe = 0, fn = 0;
        // GeodeticToGrid takes the texts. The numbers parsed here let a bad field be named in
        // reason and feed TmPointFactor below.
        if (!Number(p.centralMeridian, "Central Meridian", cm, reason) ||
            !Number(p.referenceLatitude, "Reference Latitude", lat0, reason) ||
            !Number(p.scaleFactor, "Scale Factor", k0, reason) || !Number(p.falseEasting, "False Easting", fe, reason) ||
            !Number(p.falseNorthing, "False Northing", fn, reason))
            return false;
        // Ten decimals of a degree are about 0.01 mm on the ground, so going through text costs no
        // useful precision.
        const std::string point = FixedText(latitude, 10) + " " + FixedText(longitude, 10);
        const std::string grid = GeodeticToGrid(point, datum, TmParametersFor(p), EllipsoidPairFor(p));
        double en[2];
        if (!ReadNumbers(grid, 2, en)) {
            if (reason) *reason = "the position does not convert with these parameters";
            return false;
        }
        out.easting = en[0];
        out.northing = en[1];
        out.convergence = TmPointFactor("GrdConv", a, f, latitude, longitude, cm, lat0, k0, fe, fn);
        return true;
    }
    double sp1 = 0, sp2 = 0, k0 = 0, lat0 = 0, cm = 0, fe = 0, fn = 0;
    if (!Number(p.lccScale, "LCC Scale Factor", k0, reason) ||
        !Number(p.lccOriginLatitude, "LCC Central Parallel", lat0, reason) ||
        !Number(p.lccCentralMeridian, "LCC Central Meridian", cm, reason) ||
        !Number(p.lccFalseEasting, "LCC False Easting", fe, reason) ||
        !Number(p.lccFalseNorthing, "LCC False Northing", fn, reason))
        return false;
    // The form with one parallel does not use these two, so bad text in them matters only for the
    // form with two.
    if (!p.lambert1 && (!Number(p.lccParallel1, "Standard Parallel 1", sp1, reason) ||
                        !Number(p.lccParallel2, "Standard Parallel 2", sp2, reason)))
        return false;
    // Unlike the transverse Mercator way, the height goes along: the transform returns three
    // values, of which the first two are projected.
    const std::string point = FixedText(latitude, 10) + " " + FixedText(longitude, 10) + " " + FixedText(height, 4);
    double blh[3];
    if (!ReadNumbers(TransformDatum("BLH", point, datum), 3, blh)) {
        if (reason) *reason = "the position does not convert with these parameters";
        return false;
    }
    // One factor for all angles below, so that the parameters and the point reach the Lcc
    // functions in the same unit.
    const double r = ConvertAngle(1.0, "r");
    double e = 0, n = 0;
    int bits = 0;
    if (p.lambert1) {
        // The conversion call is not given the parameters, it relies on those set just before.
        // Keep each pair together and in this order, and do not mix the 1SP and 2SP forms.
        LccSetParameters1SP(a, f, lat0 * r, cm * r, fe, fn, k0);
        bits = LccGeodeticToGrid1SP(blh[0] * r, blh[1] * r, &e, &n);
    } else {
        LccSetParameters2SP(a, f, lat0 * r, cm * r, sp1 * r, sp2 * r, fe, fn);
        bits = LccGeodeticToGrid2SP(blh[0] * r, blh[1] * r, &e, &n);
    }
    // e and n are used only when no error bit is set.
    if (bits != 0) {
        if (reason) *reason = "the Lambert projection failed (error bits " + std::to_string(bits) + ")";
        return false;
    }
    out.easting = e;
    out.northing = n;
    // Set explicitly so that a value left in out by an earlier transverse Mercator fix does not
    // remain.
    out.convergence = 0;
    return true;
}

}  // namespace nvs
