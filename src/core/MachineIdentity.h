#pragma once

#include <QString>
#include <QStringList>

// The text that binds stored secrets to this computer: the system's machine
// id, or the firmware's product UUID where no machine id exists. It is the
// same on every start of the same installation; empty when neither can be
// read, which is valid.
QString GetMachineIdentity();

// The trimmed content of the first of the files that is readable and not
// empty.
QString ReadMachineIdentity(const QStringList &ssSources);
