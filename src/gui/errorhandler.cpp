#include "errorhandler.h"

#include <QMessageBox>

namespace ErrorHandler {

void show(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Błąd"), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace ErrorHandler
