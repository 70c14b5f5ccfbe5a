#pragma once
// The form of the drawings a drawing worker hands back: the normaliser re-records every drawing through the
// graphics library's SVG writer into a document of 256 x 256 units, which knows a few elements (groups,
// paths, rectangles, uses, pictures, clips, masks, patterns, gradients and the colour matrix of its alpha
// masks), a few attributes and style properties with numbers, colours, keywords and references, and nothing
// else: no text, entity, comment, declaration or style sheet. An answer of any other form was not written
// by the normaliser.
#include "platform/gfx/SvgRenderer.h"

namespace pv {

// Whether the bytes are a drawing of that form.
bool InNormalisedForm(const Bytes& svg);

} // namespace pv
