#pragma once

#include <QByteArray>
#include <QStringView>

// Framing of everything the tool says to the controller. Commands the tool builds end in
// CR LF; a line the user types into the console ends in CR alone. The text goes out as
// UTF-8, unchanged: no escaping, quoting or length limit.
namespace Command {

QByteArray line(QStringView text);
QByteArray typedLine(QStringView text);

} // namespace Command
