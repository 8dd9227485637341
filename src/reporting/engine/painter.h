#pragma once
// Draws a page's display list on any paint device: the preview's widget, a
// printer, a PDF or SVG generator or an image.
#include "page.h"

class QPainter;

namespace qv::report {

// Draws `page` with its top left corner at the painter's origin, `dots_per_mm`
// device units per millimetre. The painter's state is restored afterwards.
void RenderPage(const Page& page, QPainter& painter, double dots_per_mm);

}  // namespace qv::report
