// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "profilemenu.h"

#include "profilepreviewdialog.h"
#include "profiletabledialog.h"
#include "tformprogram.h"

#include "gui/dialogs.h"
#include "gui/handlers.h"
#include "link/savefile.h"
#include "profiles/profilecomparison.h"
#include "profiles/profilefile.h"
#include "profiles/secrets.h"
#include "profiles/shownbytes.h"
#include "protocol/commands.h"

#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QScopedValueRollback>

namespace {

// The three menu actions share one mechanism: run() sends a list of steps that ends with fresh
// reads of settings and numbers, and parks a continuation in m_then for runFinished() to call.
// What follows therefore works on m_window->settings() and numberEntries() as they stand after
// those reads. Applying chains two runs: the first leads to preview(), whose accepted lines form
// the second, which ends in report(). Problems are thrown as OperationError, except inside the
// send callback, which hands the reason back to the run.
const QString FileFilter = QStringLiteral("Profile QuellnodeTools (*.json);;Wszystkie pliki (*)");

// Callers pass non-empty lists only, as an empty one would leave a bare label in the summary.
QString names(const QList<ProfileDifference> &differences)
{
    QStringList list;
    for (const ProfileDifference &difference : differences)
        list.append(difference.name());
    return list.join(QStringLiteral(", "));
}

} // namespace

ProfileMenu::ProfileMenu(TFormProgram *window, QMenuBar *bar)
    : QObject(window), m_window(window),
      m_run(
          [this](const QByteArray &command, QString *whyNot) {
              // A port that cannot be opened or a write that fails stops the run with its
              // reason instead of ending a handler the run is not part of.
              const QScopedValueRollback<bool> sending(m_sending, true);
              // TFormProgram::writeLine() refuses every line while a run holds the line, unless
              // isSending() or the run's login flag is set. The flag must therefore span the whole
              // guarded send; the rollback restores it on return and on an exception alike.
              try {
                  return m_window->sendGuarded(command);
              } catch (const OperationError &error) {
                  *whyNot = error.text();
                  return false;
              }
          },
          AnswerTimeoutMs)
{
    QMenu *menu = bar->addMenu(QStringLiteral("Profil"));
    menu->setObjectName(QStringLiteral("ProfileMenu"));
    const auto add = [&](const char *name, const QString &text, void (ProfileMenu::*handler)()) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        // The handler pointer is captured by value because this inner lambda outlives the
        // constructor, while the outer one may capture by reference.
        onSignal(action, &QAction::triggered, m_window, [this, handler] { (this->*handler)(); });
        m_actions.append(action);
    };
    add("ProfileSave", QStringLiteral("Zapisz profil sterownika..."), &ProfileMenu::save);
    add("ProfileCompare", QStringLiteral("Porównaj z profilem..."), &ProfileMenu::compare);
    add("ProfileApply", QStringLiteral("Zastosuj profil..."), &ProfileMenu::apply);

    onSignal(&m_run, &CommandRun::finished, m_window, [this] { runFinished(); });
    onSignal(&m_run, &CommandRun::failed, m_window,
             [this](const QString &text) { runFailed(text); });
}

// The menu bar lies outside the central widget, so the profile actions are disabled separately;
// otherwise a second run could be started over the first.
void ProfileMenu::setBusy(bool busy)
{
    for (QAction *action : std::as_const(m_actions))
        action->setEnabled(!busy);
    // Until the run ends, nothing on the pages or in the console may send a line whose answer
    // could be taken for the answer to the run's: no click, no typed command, and no tick of
    // the Control panel's auto-refresh, which presses its disabled refresh button in vain.
    m_window->centralWidget()->setEnabled(!busy);
}

void ProfileMenu::run(QList<CommandRun::Step> steps, std::function<void()> then)
{
    // Counted before the two reads are appended, so that runFailed() can speak of profile lines
    // alone: three lines make five steps, but m_lineCount stays 3. Saving and comparing pass no
    // steps and leave 0 here.
    m_lineCount = int(steps.size());
    steps.append({Commands::readSettings(), CommandRun::Await::SettingsDump});
    steps.append({Commands::readNumbers(), CommandRun::Await::NumberList});
    // The continuation and the busy state are in place before start(), since both end handlers
    // rely on them and undo them.
    m_then = std::move(then);
    setBusy(true);
    m_run.start(steps);
}

void ProfileMenu::runFinished()
{
    setBusy(false);
    // m_then is emptied before the call, not after: preview() starts another run from inside its
    // continuation, and clearing afterwards would wipe the one just stored. The local copy also
    // keeps the running lambda alive meanwhile.
    if (const std::function<void()> then = std::exchange(m_then, nullptr))
        then();
}

void ProfileMenu::runFailed(const QString &text)
{
    // The window is released before anything below can return or throw, or it would stay disabled
    // after a failed run.
    setBusy(false);
    m_then = nullptr;
    // Declining to connect before anything went out is the user's own stop, as on the pages.
    if (m_run.declined() && m_run.answered() == 0)
        return;
    QString message = text;
    // answered() can go past the profile lines into the closing reads. With three lines and a
    // failure in the last read it is 4, and std::min reports 3 of 3.
    if (m_lineCount > 0)
        message += QStringLiteral("\nPotwierdzone polecenia profilu: %1 z %2.")
                       .arg(std::min(m_run.answered(), m_lineCount))
                       .arg(m_lineCount);
    throw OperationError(message);
}

void ProfileMenu::save()
{
    // With no steps of its own, the run consists of the two reads; the file name is asked for only
    // once they have succeeded.
    run({}, [this] { writeProfile(); });
}

void ProfileMenu::writeProfile()
{
    const QString fileName = QFileDialog::getSaveFileName(m_window, QStringLiteral("Zapisz profil"),
                                                          QString(), FileFilter);
    if (fileName.isEmpty())
        return;
    const Profile profile = Profile::taken(m_window->settings(), m_window->numberEntries(),
                                           QDateTime::currentDateTimeUtc());
    QString error;
    if (!SaveFile::write(ProfileFile::write(profile), fileName, &error))
        throw OperationError(QStringLiteral("Nie można zapisać pliku %1: %2").arg(fileName, error));
    Dialogs::notice(m_window, QStringLiteral("Zapisano profil w pliku %1.").arg(fileName));
}

std::optional<Profile> ProfileMenu::openProfile()
{
    const QString fileName = QFileDialog::getOpenFileName(
        m_window, QStringLiteral("Wybierz profil"), QString(), FileFilter);
    // An empty name means the dialog was cancelled, which callers see as nullopt and answer by
    // starting no run.
    if (fileName.isEmpty())
        return std::nullopt;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw OperationError(
            QStringLiteral("Nie można odczytać pliku %1: %2").arg(fileName, file.errorString()));
    ProfileFile::ReadResult read = ProfileFile::read(file.readAll());
    // The message can promise that nothing was sent because both callers open the file before they
    // call run().
    if (!read.profile)
        throw OperationError(QStringLiteral("Plik %1: %2\nNic nie wysłano do sterownika.")
                                 .arg(fileName, read.errorText));
    // A notice does not stop the action: the profile was read and is returned after the message.
    if (!read.notice.isEmpty())
        Dialogs::notice(m_window, QStringLiteral("Plik %1: %2").arg(fileName, read.notice));
    return read.profile;
}

void ProfileMenu::compare()
{
    // run() returns before the controller has answered, so the lambda holds its own copy of the
    // profile; the local one is gone by then.
    if (const std::optional<Profile> profile = openProfile())
        run({}, [this, profile = *profile] { showComparison(profile); });
}

void ProfileMenu::showComparison(const Profile &profile)
{
    const QList<ProfileDifference> differences =
        ProfileComparison::differences(profile, m_window->settings(), m_window->numberEntries());
    // The total counts the profile's values, not the differences, so both texts measure against
    // the whole profile: for example 2 of 40.
    const int total = ProfileComparison::valueCount(profile);
    const QString summary =
        differences.isEmpty()
            ? QStringLiteral("Sterownik jest zgodny z profilem we wszystkich %1 wartościach.")
                  .arg(total)
            : QStringLiteral("Różnice: %1 z %2 wartości profilu.")
                  .arg(differences.size())
                  .arg(total);
    ProfileTableDialog(m_window, QStringLiteral("Porównanie z profilem"), summary, differences)
        .exec();
}

void ProfileMenu::apply()
{
    // Begins like compare(), so the preview is built from what the controller holds now and not
    // from an earlier dump.
    if (const std::optional<Profile> profile = openProfile())
        run({}, [this, profile = *profile] { preview(profile); });
}

void ProfileMenu::preview(const Profile &profile)
{
    // A refusal is checked before any differences are worked out, and its text ends the action
    // before the preview opens.
    const QString refusal = ProfileComparison::refusal(profile, m_window->numberEntries());
    if (!refusal.isEmpty())
        throw OperationError(refusal);
    const QList<ProfileDifference> differences =
        ProfileComparison::differences(profile, m_window->settings(), m_window->numberEntries());
    if (differences.isEmpty()) {
        Dialogs::notice(m_window, QStringLiteral("Sterownik jest już zgodny z profilem."));
        return;
    }
    // Differences may exist without any command to remove them, so this list can be empty while
    // differences is not. The dialog still opens then, to show what has to be set by hand.
    const QList<QByteArray> lines = ProfileComparison::commands(differences);
    ProfilePreviewDialog dialog(m_window, lines, differences);
    // The empty check stands beside the dialog result, so that accepting with no lines cannot
    // start a run that sends nothing but the reads.
    if (dialog.exec() != QDialog::Accepted || lines.isEmpty())
        return;
    QList<CommandRun::Step> steps;
    for (const QByteArray &line : lines)
        steps.append({line, CommandRun::Await::Answer});
    // The differences found before sending go along, because report() can tell what was put right
    // only by comparing them with a new list.
    run(steps, [this, profile, lines, differences] { report(profile, lines, differences); });
}

void ProfileMenu::report(const Profile &profile, const QList<QByteArray> &sent,
                         const QList<ProfileDifference> &before)
{
    // Worked out again from the reads that closed the run, so the report rests on what the
    // controller now holds and not on its having accepted the lines.
    const QList<ProfileDifference> after =
        ProfileComparison::differences(profile, m_window->settings(), m_window->numberEntries());
    QList<ProfileDifference> fixed;
    for (const ProfileDifference &old : before) {
        // Entries are matched by field and slot, not by value: a value that changed but still
        // differs from the profile does not count as fixed. If A, B and C differed before and only
        // B does now, A and C are listed as fixed.
        const bool still = std::any_of(after.cbegin(), after.cend(), [&](const auto &now) {
            return now.field == old.field && now.slot == old.slot;
        });
        if (!still)
            fixed.append(old);
    }
    // The matching count covers the whole profile, including values that never differed: 40 values
    // with 3 still different give 37 of 40.
    QString summary = QStringLiteral("Wysłano poleceń: %1. Zgodne z profilem: %2 z %3 "
                                     "wartości.")
                          .arg(sent.size())
                          .arg(ProfileComparison::valueCount(profile) - after.size())
                          .arg(ProfileComparison::valueCount(profile));
    if (!fixed.isEmpty())
        summary += QStringLiteral("\nTeraz zgodne: %1.").arg(names(fixed));
    summary += after.isEmpty() ? QStringLiteral("\nNic się już nie różni.")
                               : QStringLiteral("\nNadal różne: %1.").arg(names(after));
    // What the controller said to each line, so that an error text of its own is seen.
    QStringList answers;
    // The profile lines were the run's first steps, so index i pairs a line with its answer.
    // Stopping at sent.size() keeps the closing reads out, and the second bound covers a shorter
    // answer list.
    for (int i = 0; i < sent.size() && i < m_run.answers().size(); ++i)
        answers.append(QStringLiteral("%1 → %2").arg(
            ShownBytes::text(Secrets::shownCommand(sent[i])),
            ShownBytes::text(m_run.answers()[i])));
    ProfileTableDialog(m_window, QStringLiteral("Profil zastosowany"), summary, after, answers)
        .exec();
}
