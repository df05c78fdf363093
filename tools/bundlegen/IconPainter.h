// The icons of buttons and badges, drawn to fill a box: arrows, a gear, a helmet, a trophy, a book,
// people, a coin, a heart, a flask, a padlock and the like.
#pragma once

#include "Canvas.h"
#include "SpriteCatalogue.h"

namespace IconPainter {

// Draws the glyph centred in the box, in ink with a dark outline.
void draw(Canvas& canvas, const Box& box, SpriteCatalogue::Glyph glyph, Rgba ink);
// A five-pointed star filling the box.
void star(Canvas& canvas, const Box& box, Rgba colour);
// A gold coin filling the box.
void coin(Canvas& canvas, const Box& box);

} // namespace IconPainter
