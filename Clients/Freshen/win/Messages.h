// Private messages of the update window.
#pragma once

#include <windows.h>

namespace freshen::win {

// A status notice from the worker, sent: lParam points at a StatusNotice that lives until
// the message returns. Posted with lParam 0 it is the closing notice.
constexpr UINT kNoticeMessage = (WM_USER + 401);
// A Retry/Cancel question from the worker, sent: lParam points at a Question; the result
// is IDRETRY or IDCANCEL.
constexpr UINT kQuestionMessage = (WM_USER + 402);

}  // namespace freshen::win
