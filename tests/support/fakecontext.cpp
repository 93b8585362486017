#include "fakecontext.h"

#include "gui/errorhandler.h"

bool FakeContext::connectionGuard()
{
    while (!portOpen) {
        ++guardQuestions;
        if (guardAnswers.isEmpty() || !guardAnswers.takeFirst())
            return false;
        if (failOpen)
            throw OperationError(QStringLiteral("Could not open device /dev/ttyS2"));
        portOpen = true;
    }
    return true;
}
