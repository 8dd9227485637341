#include "desktop/widgets/tone.h"

#include <QApplication>
#include <QTimer>

namespace qv::desktop {

void Tone(ToneKind kind) {
  QApplication::beep();
  // A second bell 100 ms later stands in for the higher pitch.
  if (kind == ToneKind::kHigh) QTimer::singleShot(100, [] { QApplication::beep(); });
}

}  // namespace qv::desktop
