// How the worker hosts follow a ChildProcessHost. Every call comes on the UI
// thread; the defaults do nothing.

#ifndef LAUNCHER_CHILD_PROCESS_HOST_OBSERVER_H_
#define LAUNCHER_CHILD_PROCESS_HOST_OBSERVER_H_

#include "launcher/child_process_launcher.h"

class ChildProcessHost;

class ChildProcessHostObserver {
 public:
  // Once per worker process, when it is both launched and connected.
  virtual void ProcessReady(ChildProcessHost* host) {}
  // Never sent.
  virtual void Reserved(ChildProcessHost* host) {}
  // The worker ended or failed to launch, or the host was cleaned up while
  // its channel was open. The observer may remove itself or destroy the
  // host here.
  virtual void ProcessExited(ChildProcessHost* host,
                             WorkerTerminationStatus status,
                             int exit_code) {}
  // The host has been cleaned up and deletes itself after the current task.
  // The observer must not destroy the host here.
  virtual void ProcessHostDestroyed(ChildProcessHost* host) {}

 protected:
  virtual ~ChildProcessHostObserver() = default;
};

#endif  // LAUNCHER_CHILD_PROCESS_HOST_OBSERVER_H_
