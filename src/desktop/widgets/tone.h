#pragma once
// The short signal sounded before every message box, and the higher signal of
// voucher entry. Qt Widgets offers only the desktop's bell, without a pitch:
// the normal tone is one bell, the high tone two bells in quick succession.
namespace qv::desktop {

enum class ToneKind { kNormal, kHigh };

void Tone(ToneKind kind = ToneKind::kNormal);

}  // namespace qv::desktop
