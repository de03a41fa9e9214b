#pragma once
// A program whose output nobody reads any more, as in "Programm | head -n1" after head has
// ended: both output streams go into a pipe whose read end is closed.
#include <QProcessEnvironment>
#include <QString>

#include <sys/types.h>

namespace kiro::test {

// Starts Programm so; SIGPIPE is at its default, as a shell leaves it for the programs of a
// pipeline (whatever this test process did with it). The process id; -1 when it did not start.
pid_t OhneLeserStarten(const QString& Programm, const QProcessEnvironment& Umgebung);

// Waits up to FristMs for the child's end: its wait status, or -1 when it still runs then.
int EndeAbwarten(pid_t Pid, int FristMs);

}  // namespace kiro::test
