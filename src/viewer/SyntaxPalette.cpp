#include "SyntaxPalette.h"

#include <QPalette>

#include <cmath>

namespace corvane {

namespace {

using Kind = PlistSyntax::Kind;

QColor mixed(const QColor &a, const QColor &b, double weightOfB) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * weightOfB),
                            float(a.greenF() + (b.greenF() - a.greenF()) * weightOfB),
                            float(a.blueF() + (b.blueF() - a.blueF()) * weightOfB));
}

bool isColourful(const QColor &colour) { return colour.hslSaturationF() > 0.25f && colour.hslHueF() >= 0; }

// The hue of the palette's accent: its link colour, else its highlight, else blue.
double accentHue(const QPalette &palette) {
    for (const QPalette::ColorRole role : {QPalette::Link, QPalette::Highlight}) {
        const QColor colour = palette.color(role);
        if (isColourful(colour))
            return colour.hslHueF();
    }
    return 0.6;
}

double turned(double hue, double degrees) { return std::fmod(hue + degrees / 360.0 + 1.0, 1.0); }

// A saturated colour of a hue, with the text colour mixed in so that it sits
// with the theme (light on dark palettes, dark on light ones).
QColor tinted(double hue, const QColor &text) {
    return mixed(QColor::fromHslF(float(hue), 0.8f, 0.5f), text, 0.3);
}

// Moves a colour's lightness away from the base until it has the contrast
// asked for against the base and against the match background, or can go no
// further.
QColor readable(QColor colour, const QColor &base, const QColor &matchBackground) {
    // Below this luminance black stands out more than white does.
    const bool darkBase = SyntaxPalette::relativeLuminance(base) < 0.18;
    const auto isReadable = [&](const QColor &candidate) {
        return SyntaxPalette::contrastRatio(candidate, base) >= SyntaxPalette::minimumContrast &&
               SyntaxPalette::contrastRatio(candidate, matchBackground) >= SyntaxPalette::minimumContrastOnMatches;
    };
    const float hue = colour.hslHueF();
    const float saturation = colour.hslSaturationF();
    float lightness = colour.lightnessF();
    while (!isReadable(colour) && (darkBase ? lightness < 1.0f : lightness > 0.0f)) {
        lightness = std::clamp(lightness + (darkBase ? 0.02f : -0.02f), 0.0f, 1.0f);
        colour = QColor::fromHslF(std::max(hue, 0.0f), saturation, lightness);
    }
    return colour;
}

} // namespace

SyntaxPalette::SyntaxPalette(const QPalette &palette) {
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    const QColor matches = matchBackground(palette);
    const double accent = accentHue(palette);
    const QColor visitedLink = palette.color(QPalette::LinkVisited);
    // The visited link's hue where it differs enough from the accent to tell apart.
    const double second = isColourful(visitedLink) &&
                                  std::abs(std::remainder(visitedLink.hslHueF() - accent, 1.0)) > 30.0 / 360.0
                              ? visitedLink.hslHueF()
                              : turned(accent, 60);

    const QColor accentColour = tinted(accent, text);
    const QColor secondColour = tinted(second, text);
    const QColor stringColour = tinted(turned(accent, 150), text);
    const QColor numberColour = tinted(turned(accent, -100), text);
    const QColor declarationColour = tinted(turned(accent, -50), text);
    const QColor commentColour = palette.color(QPalette::PlaceholderText);
    const QColor punctuationColour = mixed(text, base, 0.3);

    const auto set = [&](Kind kind, const QColor &colour) {
        _formats[std::size_t(kind)].setForeground(readable(colour, base, matches));
    };
    set(Kind::Tag, accentColour);
    set(Kind::Key, accentColour);
    set(Kind::AttributeName, secondColour);
    set(Kind::Keyword, secondColour);
    set(Kind::AttributeValue, stringColour);
    set(Kind::String, stringColour);
    set(Kind::Number, numberColour);
    set(Kind::Data, numberColour);
    set(Kind::Entity, numberColour);
    set(Kind::Declaration, declarationColour);
    set(Kind::Comment, commentColour);
    set(Kind::Punctuation, punctuationColour);
}

QColor SyntaxPalette::matchBackground(const QPalette &palette) {
    return mixed(palette.color(QPalette::Base), palette.color(QPalette::Highlight), 0.5);
}

double SyntaxPalette::relativeLuminance(const QColor &colour) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double SyntaxPalette::contrastRatio(const QColor &a, const QColor &b) {
    const double first = relativeLuminance(a);
    const double second = relativeLuminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

} // namespace corvane
