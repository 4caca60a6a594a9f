// The picture stages in their literal single-pixel form (select, point, pset for every
// pixel): the reference the fast stages must match bit for bit.
#pragma once

void LiteralSynthesiseViews();
void LiteralResampleStrip();
void LiteralInterlace();
