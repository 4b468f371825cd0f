#pragma once

#include <QString>

#include <functional>

namespace stridemark {

// A desk started while the hall's server does not answer waits for it, as a
// running desk does: a box says so (why: what the last try said) and the
// desk tries again every interval milliseconds by itself. tryOnce returns
// true once there is no more to wait for (the server answered, or said
// something other than not answering) and false while it does not answer,
// its words (why) updated. False when the operator chose Quit instead.
bool waitForServer(const QString& why, const std::function<bool(QString& why)>& tryOnce, int interval = 3000);

} // namespace stridemark
