#pragma once

#include "PlistSyntax.h"

#include <QColor>
#include <QTextCharFormat>

#include <array>

class QPalette;

namespace corvane {

// The colours of the syntax kinds, made from a widget's palette so that they
// follow light and dark themes: hues from the palette's link colours (tags
// and keys in the link colour, attribute names and keywords in the visited
// link's, strings, numbers and declarations turned from it round the colour
// wheel), comments from the placeholder text, punctuation from the text
// toned down. Each colour is then made lighter or darker, as the base colour
// asks, until it stands out from the base by at least minimumContrast and
// from the find bar's match background by at least minimumContrastOnMatches
// (WCAG contrast ratios), so that it stays readable under find highlights;
// the selection draws its own text colour over all of them. Only colours
// change, never the font, so that every character keeps its place.
class SyntaxPalette {
public:
    static constexpr double minimumContrast = 4.5;
    static constexpr double minimumContrastOnMatches = 3.0;

    SyntaxPalette() = default;
    explicit SyntaxPalette(const QPalette &palette);

    // Plain text has an empty format: the view's text colour.
    const QTextCharFormat &format(PlistSyntax::Kind kind) const { return _formats[std::size_t(kind)]; }
    QColor colour(PlistSyntax::Kind kind) const { return format(kind).foreground().color(); }

    // The background the find bar gives matches: halfway from the base to the highlight.
    static QColor matchBackground(const QPalette &palette);
    // WCAG 2 relative luminance and contrast ratio (1 to 21).
    static double relativeLuminance(const QColor &colour);
    static double contrastRatio(const QColor &a, const QColor &b);

private:
    std::array<QTextCharFormat, PlistSyntax::kindCount> _formats;
};

} // namespace corvane
