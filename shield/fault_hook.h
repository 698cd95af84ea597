// Fault injection points for the test build of the plug-in (TavrenGrindTestHooks). In the
// shipped library the points compile to nothing.
#pragma once

#if defined(TAVREN_FAULT_HOOKS)

namespace tavren::shield {

// Where a test can make the plug-in fault, each reached through a real entry point.
enum class FaultSite : int { Engine = 0, Dispatcher, SetParameter, GetParameter, WndProc, Count };

// Raises the fault a test armed for site, if any.
void faultPoint(FaultSite site);

} // namespace tavren::shield

#define TAVREN_FAULT_POINT(site) ::tavren::shield::faultPoint(::tavren::shield::FaultSite::site)

#else

#define TAVREN_FAULT_POINT(site) static_cast<void>(0)

#endif
