// The process's one owner of the signals that end it (SIGINT, SIGTERM, SIGHUP, SIGPIPE): its
// one handler removes the named temporaries that saves have under way before the process
// ends, and, while a run notes interruptions, takes the first SIGINT, SIGTERM or SIGHUP as a
// note, so that the run can finish what it is writing, say what it lost and then end by it.
// Its handler is installed for each of them that the process has left at its default.
#pragma once

#include <string>

// Saves register the named temporaries a signal must not leave behind, by their folder's
// descriptor and their name there, and forget them once named as their targets.
void RemoveOnSignal(int folder, const std::string& name);
void KeepOnSignal(int folder, const std::string& name);

// Notes the first interruption while it lasts; a second, or SIGPIPE, ends the process at
// once, as any does while nothing notes them.
class InterruptionsNoted {
  public:
    InterruptionsNoted();
    ~InterruptionsNoted();
    InterruptionsNoted(const InterruptionsNoted&) = delete;
    InterruptionsNoted& operator=(const InterruptionsNoted&) = delete;
};

// Holds the interruptions back while it lasts (a frame drawn, saved and told): one that comes
// meanwhile is delivered as it ends.
class InterruptionsHeldBack {
  public:
    InterruptionsHeldBack();
    ~InterruptionsHeldBack();
    InterruptionsHeldBack(const InterruptionsHeldBack&) = delete;
    InterruptionsHeldBack& operator=(const InterruptionsHeldBack&) = delete;
};

// In a process that does part of a run's work (a worker forked while interruptions were
// noted): interruptions end it, with its pending names removed, rather than being noted.
void EndOnInterruptions();

// The signal noted as the interruption of the run, or 0.
int Interruption();
// Why a file of an interrupted run was not written: "the run was interrupted by signal 2
// (Interrupt)".
std::string WhyInterrupted();
// Ends the process by the signal noted, as the signal would have, if one was.
void EndIfInterrupted();
