// The console on the real receive path: a pseudo-terminal written from the controller's side,
// the main window's serial link reading it, the console buffer, the reply scanner and the
// console view, all offscreen in one process as in the program. For each line shape and
// console size it prints the sustained ingest rate, the cost of one received chunk near the
// start and near the end, the resident memory per console byte above the empty program, and
// the time to paint the viewport after a jump to a random place. The same is done, at sizes
// where it finishes, for a plain QPlainTextEdit console fed by its own QSerialPort: the
// yardstick for the ratios.
//
// Every run is a child process of its own (the same binary with --child), so each resident
// figure starts from a fresh heap and no run inherits the allocator's history of another.
//
// Run: build/bench/bench_receive [--sizes 10,100,1000] [--shapes crlf,cr,words]
//      [--baseline-lines MB] [--baseline-nobreak MB] [--floor-size MB] [--jumps N]
//      [--same-thread]

#include "app/tformprogram.h"
#include "console/consoleview.h"
#include "consoletext.h"
#include "pseudoterminal.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTextCursor>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <ctime>
#include <sys/resource.h>

namespace {

// 115200 baud, 8N1: ten bit times a byte.
constexpr double kLineRate = 115200.0 / 10;
// The controller's side hands the line this much at a time; the kernel keeps the rest back
// until the reader catches up, as a real line would.
constexpr qsizetype kWriteBlock = 64 * 1024;
// Per-chunk figures are kept per thousandth of the run (at most a megabyte, at least a few
// chunks), so that a gigabyte run needs a few kilobytes of counters instead of a record per
// chunk.
constexpr qint64 kMaxBucketBytes = 1000 * 1000;
constexpr qint64 kMinBucketBytes = 4096;
// The windows compared: chunks received while the console held 1 to 3 MB, and the last 2 MB
// (proportionally less in shorter runs).
constexpr qint64 kStartWindowFrom = 1000 * 1000;
constexpr qint64 kWindowBytes = 2 * 1000 * 1000;
// A run that makes no progress for this long is reported as stuck.
constexpr int kStallMs = 30000;

// ---- the data ----------------------------------------------------------------------------

struct Shape
{
    const char *name;
    const char *description;
    bool hasBreaks;
};

const Shape kShapes[] = {
    {"crlf", "80-byte lines ending in CR LF", true},
    {"cr", "80-byte lines ending in CR only", true},
    {"words", "no line breaks, words between blanks", false},
    {"solid", "no line breaks and no blanks", false},
};

const Shape *findShape(const QString &name)
{
    for (const Shape &shape : kShapes)
        if (name == QLatin1String(shape.name))
            return &shape;
    return nullptr;
}

QByteArray pattern(const Shape &shape)
{
    const QByteArray name(shape.name);
    if (name == "crlf")
        return lines(kPatternSize, "\r\n");
    if (name == "cr")
        return lines(kPatternSize, "\r");
    return words(kPatternSize, name == "words");
}

// ---- process figures ---------------------------------------------------------------------

double statusMiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024;
    }
    return -1;
}

double residentMiB()
{
    return statusMiB("VmRSS:");
}

double availableMiB()
{
    QFile info(QStringLiteral("/proc/meminfo"));
    if (!info.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : info.readAll().split('\n')) {
        if (line.startsWith("MemAvailable:"))
            return line.mid(13).trimmed().split(' ').first().toDouble() / 1024;
    }
    return -1;
}

// The machine's one-minute load average: the figures are wall-clock figures, and other
// programs on a shared machine take their share of the cores.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll().split(' ').value(0));
}

double cpuSeconds(int who = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU time of the calling thread: unlike the wall clock it does not count the time the
// scheduler gives to other programs on a busy machine.
qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// ---- event timing ------------------------------------------------------------------------

// Where the time of the event loop goes. Only outermost events are timed, each once.
enum class Work
{
    Receive,
    Write,
    Display,
    Other,
    Count
};

// Times every event the application dispatches, sorted by what it is. A received chunk is one
// read notification of the serial port: QSerialPort reads what the line holds and emits
// readyRead, and the whole receive path (link, buffer, view's row index, scanner) runs
// inside it. The display work (the view's coalescing timer, scroll bar, paint) runs in timer
// and update events of its own.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        // The line writer's thread dispatches through here too; only the window's is timed.
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (m_depth > 0 || !m_recording)
            return nested(receiver, event);
        const Work work = classify(receiver, event);
        // Every few chunks the thread's CPU time is read as well. The call costs about as
        // much as a tenth of a chunk here, too much for every chunk.
        const bool sampleCpu = work == Work::Receive && m_receives++ % kCpuSampleEvery == 0;
        const qint64 cpuBefore = sampleCpu ? threadCpuNs() : 0;
        QElapsedTimer timer;
        timer.start();
        const bool result = nested(receiver, event);
        const qint64 ns = timer.nsecsElapsed();
        const qint64 cpuNs = sampleCpu ? threadCpuNs() - cpuBefore : -1;
        m_ns[int(work)] += ns;
        ++m_events[int(work)];
        if (work == Work::Receive && m_onReceive)
            m_onReceive(ns, cpuNs);
        return result;
    }

    void setWriter(const QObject *writer) { m_writer = writer; }
    void setRecording(bool on) { m_recording = on; }
    // Called after each read notification of the serial port with its duration and, for
    // every few, the CPU time the thread spent in it (-1 for the others).
    void setReceiveHook(std::function<void(qint64, qint64)> hook) { m_onReceive = std::move(hook); }
    qint64 nanoseconds(Work work) const { return m_ns[int(work)]; }
    qint64 events(Work work) const { return m_events[int(work)]; }

private:
    bool nested(QObject *receiver, QEvent *event)
    {
        struct Depth
        {
            int &depth;
            explicit Depth(int &d) : depth(d) { ++depth; }
            ~Depth() { --depth; }
        } depth(m_depth);
        return QApplication::notify(receiver, event);
    }

    Work classify(QObject *receiver, QEvent *event) const
    {
        switch (event->type()) {
        case QEvent::SockAct:
            if (receiver->parent() == m_writer)
                return Work::Write;
            if (qobject_cast<QSerialPort *>(receiver->parent()))
                return Work::Receive;
            return Work::Other;
        case QEvent::Timer:
        case QEvent::UpdateRequest:
        case QEvent::UpdateLater:
        case QEvent::Paint:
            return Work::Display;
        default:
            return Work::Other;
        }
    }

    int m_depth = 0;
    bool m_recording = false;
    const QObject *m_writer = nullptr;
    static constexpr qint64 kCpuSampleEvery = 4;
    qint64 m_receives = 0;
    std::function<void(qint64, qint64)> m_onReceive;
    qint64 m_ns[int(Work::Count)] = {};
    qint64 m_events[int(Work::Count)] = {};
};

TimedApplication *timedApp()
{
    return static_cast<TimedApplication *>(QCoreApplication::instance());
}

// ---- the controller's side ---------------------------------------------------------------

// Keeps the line full: a new block goes out whenever everything written so far has been
// taken by the kernel, so the reader always finds the line's buffer loaded.
class Feeder : public QObject
{
public:
    Feeder(PseudoTerminal *pty, QByteArray pattern, qint64 total)
        : m_pty(pty), m_pattern(std::move(pattern)), m_total(total)
    {
        // Queued: drained() comes from inside the terminal's own write loop.
        connect(m_pty, &PseudoTerminal::drained, this, &Feeder::writeNext, Qt::QueuedConnection);
    }

    void start() { writeNext(); }

private:
    void writeNext()
    {
        if (m_written >= m_total || m_pty->pendingBytes() > 0)
            return;
        const qsizetype at = qsizetype(m_written % m_pattern.size());
        const qsizetype length =
            qsizetype(std::min<qint64>({kWriteBlock, m_pattern.size() - at, m_total - m_written}));
        m_written += length;
        m_pty->write(QByteArrayView(m_pattern).sliced(at, length));
    }

    PseudoTerminal *m_pty;
    QByteArray m_pattern;
    qint64 m_total;
    qint64 m_written = 0;
};

// The controller's end of the line. By default it runs in a thread of its own, as the real
// controller and the kernel's serial driver do their part outside the program's thread; with
// sameThread its writes share the window's event loop (and are timed as "line writes").
class LineWriter
{
public:
    LineWriter(bool sameThread, QByteArray pattern, qint64 total)
    {
        m_pty = new PseudoTerminal;
        m_feeder = new Feeder(m_pty, std::move(pattern), total);
        if (!sameThread) {
            m_thread = std::make_unique<QThread>();
            m_thread->start();
            m_pty->moveToThread(m_thread.get());
            m_feeder->moveToThread(m_thread.get());
        }
        // Opened in its own thread: its socket notifiers belong there.
        QMetaObject::invokeMethod(
            m_pty, [this] { m_open = m_pty->open(&m_error); },
            m_thread ? Qt::BlockingQueuedConnection : Qt::DirectConnection);
    }
    ~LineWriter()
    {
        if (m_thread) {
            // Deleted in their thread, which runs the deferred deletions as it finishes.
            m_feeder->deleteLater();
            m_pty->deleteLater();
            m_thread->quit();
            m_thread->wait();
        } else {
            delete m_feeder;
            delete m_pty;
        }
    }

    bool isOpen() const { return m_open; }
    QString error() const { return m_error; }
    QString slavePath() const { return m_pty->slavePath(); }
    const QObject *object() const { return m_pty; }
    void start() { QMetaObject::invokeMethod(m_feeder, &Feeder::start, Qt::QueuedConnection); }

private:
    std::unique_ptr<QThread> m_thread;
    PseudoTerminal *m_pty = nullptr;
    Feeder *m_feeder = nullptr;
    bool m_open = false;
    QString m_error;
};

// ---- one run -----------------------------------------------------------------------------

struct Bucket
{
    qint64 firstArrivalNs = -1;    // wall clock of the first chunk that starts in this bucket
    qint64 firstArrivalCpuNs = -1; // the window's thread CPU time at that moment
    qint64 receiveNs = 0;          // time inside the read notifications of these chunks
    qint64 maxReceiveNs = 0;
    qint64 chunks = 0;
    qint64 bytes = 0;
};

// Times of single chunks, in steps of a quarter microsecond up to 5 ms and of 100 us up to
// 2 s: the median is what a chunk costs, untouched by the moments another program on the
// machine takes the core.
class Histogram
{
public:
    void add(qint64 ns)
    {
        const qint64 bin =
            ns < kFineEndNs ? ns / kFineStepNs : kFineBins + (ns - kFineEndNs) / kCoarseStepNs;
        ++m_bins[size_t(std::min<qint64>(bin, qint64(m_bins.size()) - 1))];
        ++m_count;
    }
    double medianUs() const
    {
        qint64 seen = 0;
        for (size_t i = 0; i < m_bins.size(); ++i) {
            seen += m_bins[i];
            if (m_count > 0 && 2 * seen >= m_count) {
                const qint64 bin = qint64(i);
                const double ns =
                    bin < kFineBins ? (double(bin) + 0.5) * kFineStepNs
                                    : kFineEndNs + (double(bin - kFineBins) + 0.5) * kCoarseStepNs;
                return ns / 1000;
            }
        }
        return 0;
    }

private:
    static constexpr qint64 kFineStepNs = 250;
    static constexpr qint64 kFineEndNs = 5000000;
    static constexpr qint64 kFineBins = kFineEndNs / kFineStepNs;
    static constexpr qint64 kCoarseStepNs = 100000;
    std::vector<qint64> m_bins = std::vector<qint64>(size_t(kFineBins + 20000));
    qint64 m_count = 0;
};

struct Window
{
    double medianChunkUs = 0;    // time inside one read notification, the median
    double medianChunkCpuUs = 0; // the thread's CPU time in it, the median of a sample
    double chunkUs = 0;          // the same, on average
    double wallChunkUs = 0;      // wall clock per chunk, the loop's other work included
    double cpuChunkUs = 0;       // the window thread's CPU time per chunk, all its work included
    double chunkBytes = 0;
    double maxChunkUs = 0;
    double nsPerByte() const { return chunkBytes > 0 ? chunkUs * 1000 / chunkBytes : 0; }
};

// Per-chunk figures for the chunks that start in [from, to) of the console.
class ChunkRecorder
{
public:
    // The windows [from, to) of console offsets whose chunks' times are also kept one by one.
    ChunkRecorder(qint64 total, std::vector<std::pair<qint64, qint64>> windows)
        : m_bucketBytes(std::clamp(total / 1000, kMinBucketBytes, kMaxBucketBytes)),
          m_buckets(size_t(total / m_bucketBytes + 2)), m_windows(std::move(windows)),
          m_histograms(m_windows.size()), m_cpuHistograms(m_windows.size())
    {
    }

    void start() { m_clock.start(); }
    qint64 now() const { return m_clock.nsecsElapsed(); }

    // A chunk of `bytes` was stored at `offset`; the hook below attributes the notification's
    // time to the first chunk it delivered.
    void chunk(qint64 offset, qint64 bytes)
    {
        if (m_pendingOffset < 0)
            m_pendingOffset = offset;
        m_pendingBytes += bytes;
        ++m_chunks;
    }
    void notification(qint64 ns, qint64 cpuNs)
    {
        if (m_pendingOffset < 0)
            return; // a read that delivered nothing (the hang-up check's poll, say)
        Bucket &b = bucket(m_pendingOffset);
        if (b.firstArrivalNs < 0) {
            b.firstArrivalNs = now() - ns;
            b.firstArrivalCpuNs = threadCpuNs();
        }
        b.receiveNs += ns;
        b.maxReceiveNs = std::max(b.maxReceiveNs, ns);
        ++b.chunks;
        b.bytes += m_pendingBytes;
        for (size_t w = 0; w < m_windows.size(); ++w)
            if (m_pendingOffset >= m_windows[w].first && m_pendingOffset < m_windows[w].second) {
                m_histograms[w].add(ns);
                if (cpuNs >= 0)
                    m_cpuHistograms[w].add(cpuNs);
            }
        m_pendingOffset = -1;
        m_pendingBytes = 0;
    }
    void finish(qint64 doneNs, qint64 doneCpuNs)
    {
        m_doneNs = doneNs;
        m_doneCpuNs = doneCpuNs;
    }
    qint64 chunks() const { return m_chunks; }

    Window window(qint64 from, qint64 to) const
    {
        Window w;
        for (size_t i = 0; i < m_windows.size(); ++i)
            if (m_windows[i] == std::make_pair(from, to)) {
                w.medianChunkUs = m_histograms[i].medianUs();
                w.medianChunkCpuUs = m_cpuHistograms[i].medianUs();
            }
        const size_t first = size_t(from / m_bucketBytes);
        const size_t last =
            std::min(m_buckets.size(), size_t((to + m_bucketBytes - 1) / m_bucketBytes));
        qint64 ns = 0;
        qint64 chunks = 0;
        qint64 bytes = 0;
        qint64 maxNs = 0;
        for (size_t i = first; i < last; ++i) {
            ns += m_buckets[i].receiveNs;
            chunks += m_buckets[i].chunks;
            bytes += m_buckets[i].bytes;
            maxNs = std::max(maxNs, m_buckets[i].maxReceiveNs);
        }
        if (chunks == 0)
            return w;
        w.chunkUs = double(ns) / double(chunks) / 1000;
        w.chunkBytes = double(bytes) / double(chunks);
        w.maxChunkUs = double(maxNs) / 1000;
        const auto [begin, beginCpu] = arrival(first);
        const auto [end, endCpu] = arrival(last);
        if (begin >= 0 && end > begin) {
            w.wallChunkUs = double(end - begin) / double(chunks) / 1000;
            w.cpuChunkUs = double(endCpu - beginCpu) / double(chunks) / 1000;
        }
        return w;
    }

private:
    Bucket &bucket(qint64 offset)
    {
        return m_buckets[std::min(m_buckets.size() - 1, size_t(offset / m_bucketBytes))];
    }
    // Wall clock and thread CPU time when the first chunk at or after the bucket arrived.
    std::pair<qint64, qint64> arrival(size_t index) const
    {
        for (; index < m_buckets.size(); ++index)
            if (m_buckets[index].firstArrivalNs >= 0)
                return {m_buckets[index].firstArrivalNs, m_buckets[index].firstArrivalCpuNs};
        return {m_doneNs, m_doneCpuNs};
    }

    qint64 m_bucketBytes;
    std::vector<Bucket> m_buckets;
    std::vector<std::pair<qint64, qint64>> m_windows;
    std::vector<Histogram> m_histograms;
    std::vector<Histogram> m_cpuHistograms;
    QElapsedTimer m_clock;
    qint64 m_pendingOffset = -1;
    qint64 m_pendingBytes = 0;
    qint64 m_chunks = 0;
    qint64 m_doneNs = -1;
    qint64 m_doneCpuNs = -1;
};

// What a console under test offers the run.
struct Console
{
    std::function<qint64()> size;
    QAbstractScrollArea *view = nullptr;
};

struct PaintFigures
{
    double firstMs = 0;
    double medianMs = 0;
    double maxMs = 0;
};

// Jumps to random places through the view's scroll bar and times one repaint of the
// viewport each (the offscreen platform paints into its backing store synchronously).
PaintFigures paintAfterJumps(QAbstractScrollArea *area, int jumps)
{
    QScrollBar *bar = area->verticalScrollBar();
    QRandomGenerator random(99);
    std::vector<double> times;
    for (int i = 0; i < jumps; ++i) {
        bar->setValue(i == 0 ? 0 : random.bounded(bar->maximum() + 1));
        QElapsedTimer timer;
        timer.start();
        area->viewport()->repaint();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    PaintFigures figures;
    if (times.empty())
        return figures;
    figures.firstMs = times.front();
    std::sort(times.begin(), times.end());
    figures.medianMs = times[times.size() / 2];
    figures.maxMs = times.back();
    return figures;
}

// Runs the event loop for a while (the display catches up, the port settles).
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct RunOptions
{
    QString target; // "console", "plaintext" or "floor"
    const Shape *shape = nullptr;
    qint64 total = 0;
    int jumps = 50;
    bool sameThread = false;
};

// The yardstick: what a straightforward console does with QPlainTextEdit. Every chunk is
// inserted at the end and the end is brought into view.
class PlainTextConsole : public QPlainTextEdit
{
public:
    PlainTextConsole()
    {
        setReadOnly(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setPlaceholderText(QStringLiteral("Ala ma kota"));
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(11);
        setFont(font);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Base, Qt::black);
        palette.setColor(QPalette::Text, QColor(0, 128, 0));
        setPalette(palette);
        resize(743, 232); // the console's size in the main window
        connect(&m_port, &QSerialPort::readyRead, this, &PlainTextConsole::onReadyRead);
    }

    bool open(const QString &path)
    {
        m_port.setPortName(path);
        m_port.setBaudRate(QSerialPort::Baud115200);
        return m_port.open(QIODevice::ReadWrite);
    }
    qint64 received() const { return m_received; }
    std::function<void(qint64, qint64)> onChunk;

private:
    void onReadyRead()
    {
        const QByteArray chunk = m_port.readAll();
        const qint64 offset = m_received;
        m_received += chunk.size();
        moveCursor(QTextCursor::End);
        insertPlainText(QString::fromUtf8(chunk));
        moveCursor(QTextCursor::End);
        ensureCursorVisible();
        if (onChunk)
            onChunk(offset, chunk.size());
    }

    QSerialPort m_port;
    qint64 m_received = 0;
};

// The line alone: a bare QSerialPort that reads and drops everything, so the figures of the
// consoles can be told apart from what the pseudo-terminal itself can carry.
class LineFloor : public QObject
{
public:
    LineFloor() { connect(&m_port, &QSerialPort::readyRead, this, &LineFloor::onReadyRead); }
    bool open(const QString &path)
    {
        m_port.setPortName(path);
        return m_port.open(QIODevice::ReadWrite);
    }
    qint64 received() const { return m_received; }
    std::function<void(qint64, qint64)> onChunk;

private:
    void onReadyRead()
    {
        const QByteArray chunk = m_port.readAll();
        const qint64 offset = m_received;
        m_received += chunk.size();
        if (onChunk)
            onChunk(offset, chunk.size());
    }

    QSerialPort m_port;
    qint64 m_received = 0;
};

void printResult(const QMap<QString, double> &values)
{
    std::printf("RESULT");
    for (auto it = values.begin(); it != values.end(); ++it)
        std::printf(" %s=%.6g", qPrintable(it.key()), it.value());
    std::printf("\n");
    std::fflush(stdout);
}

int runChild(const RunOptions &options)
{
    TimedApplication *app = timedApp();
    LineWriter pty(options.sameThread, pattern(*options.shape), options.total);
    if (!pty.isOpen()) {
        std::fprintf(stderr, "pseudo-terminal: %s\n", qPrintable(pty.error()));
        return 2;
    }
    app->setWriter(pty.object());

    std::unique_ptr<TFormProgram> window;
    std::unique_ptr<PlainTextConsole> plain;
    std::unique_ptr<LineFloor> floor;
    Console console;
    std::function<void(std::function<void(qint64, qint64)>)> watchChunks;

    if (options.target == QLatin1String("console")) {
        window = std::make_unique<TFormProgram>();
        console.view = window->findChild<ConsoleView *>(QStringLiteral("Memo"));
        // The console's own page in front: the view draws while data arrives, as it does
        // for a user watching it.
        auto *pages = window->findChild<QTabWidget *>(QStringLiteral("PageControl"));
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(console.view))
                pages->setCurrentIndex(i);
        window->show();
        // Opened as the user does it: the device path typed into the port box, then the button.
        window->findChild<QComboBox *>(QStringLiteral("ComBox"))->setEditText(pty.slavePath());
        window->findChild<QPushButton *>(QStringLiteral("OpenComBtn"))->click();
        const QString status = window->findChild<QLabel *>(QStringLiteral("Status"))->text();
        if (!window->link().isOpen() || status != QStringLiteral("Status: połączono")) {
            std::fprintf(stderr, "the window did not open %s (status \"%s\")\n",
                         qPrintable(pty.slavePath()), qPrintable(status));
            return 2;
        }
        TFormProgram *w = window.get();
        console.size = [w] { return qint64(w->console().size()); };
        watchChunks = [w](std::function<void(qint64, qint64)> f) {
            // Connected after the window's own handler, so it sees each chunk stored.
            QObject::connect(&w->link(), &SerialLink::received, w, [w, f](const QByteArray &chunk) {
                f(w->console().size() - chunk.size(), chunk.size());
            });
        };
    } else if (options.target == QLatin1String("plaintext")) {
        plain = std::make_unique<PlainTextConsole>();
        plain->show();
        if (!plain->open(pty.slavePath())) {
            std::fprintf(stderr, "could not open %s\n", qPrintable(pty.slavePath()));
            return 2;
        }
        PlainTextConsole *p = plain.get();
        console.size = [p] { return p->received(); };
        console.view = p;
        watchChunks = [p](std::function<void(qint64, qint64)> f) { p->onChunk = std::move(f); };
    } else {
        floor = std::make_unique<LineFloor>();
        if (!floor->open(pty.slavePath())) {
            std::fprintf(stderr, "could not open %s\n", qPrintable(pty.slavePath()));
            return 2;
        }
        LineFloor *f = floor.get();
        console.size = [f] { return f->received(); };
        watchChunks = [f](std::function<void(qint64, qint64)> g) { f->onChunk = std::move(g); };
    }

    // Everything the run itself needs is allocated before the base is taken.
    const qint64 startFrom = std::min(kStartWindowFrom, options.total / 10);
    const qint64 startTo = std::min(startFrom + kWindowBytes, options.total / 4 + startFrom);
    const qint64 endFrom = std::max(startTo, options.total - kWindowBytes);
    ChunkRecorder recorder(options.total, {{startFrom, startTo}, {endFrom, options.total}});
    QEventLoop loop;
    qint64 doneNs = -1;
    qint64 lastProgressNs = 0;
    qint64 lastSize = 0;
    watchChunks([&](qint64 offset, qint64 bytes) {
        recorder.chunk(offset, bytes);
        if (offset + bytes >= options.total && doneNs < 0) {
            doneNs = recorder.now();
            loop.quit();
        }
    });
    app->setReceiveHook([&](qint64 ns, qint64 cpuNs) { recorder.notification(ns, cpuNs); });
    QTimer stallCheck;
    stallCheck.setInterval(1000);
    QObject::connect(&stallCheck, &QTimer::timeout, &loop, [&] {
        const qint64 size = console.size();
        if (size != lastSize) {
            lastSize = size;
            lastProgressNs = recorder.now();
        } else if (recorder.now() - lastProgressNs > qint64(kStallMs) * 1000000) {
            std::fprintf(stderr, "stuck at %lld of %lld bytes\n", static_cast<long long>(size),
                         static_cast<long long>(options.total));
            loop.exit(1);
        }
    });

    settle(300);
    const double baseMiB = residentMiB();

    const double cpuBefore = cpuSeconds();
    const double threadCpuBefore = cpuSeconds(RUSAGE_THREAD);
    app->setRecording(true);
    recorder.start();
    stallCheck.start();
    pty.start();
    const int exitCode = loop.exec();
    app->setRecording(false);
    stallCheck.stop();
    if (exitCode != 0)
        return 3;
    recorder.finish(doneNs, threadCpuNs());
    const double cpu = cpuSeconds() - cpuBefore;
    const double threadCpu = cpuSeconds(RUSAGE_THREAD) - threadCpuBefore;
    const double seconds = double(doneNs) / 1e9;

    settle(100); // the last display sync
    const double rssMiB = residentMiB();
    const double peakMiB = statusMiB("VmHWM:");

    QMap<QString, double> r;
    const qint64 total = console.size();
    r[QStringLiteral("bytes")] = double(total);
    r[QStringLiteral("seconds")] = seconds;
    r[QStringLiteral("rate")] = double(total) / seconds;
    r[QStringLiteral("cpu")] = cpu / seconds;
    // What the window's thread would take with a core to itself.
    r[QStringLiteral("cpu_rate")] = double(total) / threadCpu;
    r[QStringLiteral("chunks")] = double(recorder.chunks());
    r[QStringLiteral("base_mib")] = baseMiB;
    r[QStringLiteral("rss_mib")] = rssMiB;
    r[QStringLiteral("peak_mib")] = peakMiB;
    r[QStringLiteral("rss_per_byte")] = (rssMiB - baseMiB) * 1048576 / double(total);
    for (int w = 0; w < int(Work::Count); ++w) {
        static const char *const names[] = {"receive", "write", "display", "other"};
        r[QStringLiteral("share_%1").arg(QLatin1String(names[w]))] =
            double(app->nanoseconds(Work(w))) / 1e9 / seconds;
    }
    r[QStringLiteral("display_events")] = double(app->events(Work::Display));

    const Window start = recorder.window(startFrom, startTo);
    const Window end = recorder.window(endFrom, options.total);
    const Window all = recorder.window(0, total);
    auto putWindow = [&](const char *name, const Window &w) {
        const QString prefix = QLatin1String(name);
        r[prefix + QStringLiteral("_chunk_us")] = w.chunkUs;
        r[prefix + QStringLiteral("_median_chunk_us")] = w.medianChunkUs;
        r[prefix + QStringLiteral("_median_chunk_cpu_us")] = w.medianChunkCpuUs;
        r[prefix + QStringLiteral("_wall_chunk_us")] = w.wallChunkUs;
        r[prefix + QStringLiteral("_cpu_chunk_us")] = w.cpuChunkUs;
        r[prefix + QStringLiteral("_chunk_bytes")] = w.chunkBytes;
        r[prefix + QStringLiteral("_ns_per_byte")] = w.nsPerByte();
        r[prefix + QStringLiteral("_max_chunk_us")] = w.maxChunkUs;
    };
    putWindow("start", start);
    putWindow("end", end);
    putWindow("all", all);
    r[QStringLiteral("start_at_mb")] = double(startFrom + startTo) / 2 / 1e6;
    r[QStringLiteral("end_at_mb")] = double(endFrom + total) / 2 / 1e6;

    if (console.view) {
        const PaintFigures paint = paintAfterJumps(console.view, options.jumps);
        r[QStringLiteral("paint_first_ms")] = paint.firstMs;
        r[QStringLiteral("paint_median_ms")] = paint.medianMs;
        r[QStringLiteral("paint_max_ms")] = paint.maxMs;
    }
    if (auto *view = qobject_cast<ConsoleView *>(console.view)) {
        r[QStringLiteral("rows")] = double(view->rowCount());
        r[QStringLiteral("index_bytes")] = double(view->indexMemoryUsage());
    }
    if (window)
        r[QStringLiteral("buffer_capacity")] = double(window->console().data().capacity());

    if (window)
        window->link().close();
    printResult(r);
    return 0;
}

// ---- the parent: runs and tables ---------------------------------------------------------

using Figures = QMap<QString, double>;

std::optional<Figures> runInChild(const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForStarted())
        return std::nullopt;
    child.waitForFinished(-1);
    std::optional<Figures> figures;
    const QList<QByteArray> output = child.readAllStandardOutput().split('\n');
    for (const QByteArray &line : output) {
        if (!line.startsWith("RESULT "))
            continue;
        Figures values;
        for (const QByteArray &pair : line.mid(7).split(' ')) {
            const qsizetype eq = pair.indexOf('=');
            if (eq > 0)
                values[QString::fromLatin1(pair.left(eq))] = pair.mid(eq + 1).toDouble();
        }
        figures = values;
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    return figures;
}

// Options every child gets: the number of jumps, where the line writer runs.
QStringList g_childOptions;

std::optional<Figures> run(const char *target, const Shape &shape, qint64 total)
{
    return runInChild(QStringList{QStringLiteral("--child"), QLatin1String(target),
                                  QStringLiteral("--shape"), QLatin1String(shape.name),
                                  QStringLiteral("--bytes"), QString::number(total)} +
                      g_childOptions);
}

QString megabytes(double bytes)
{
    if (bytes >= 1e9)
        return QStringLiteral("%1 GB").arg(bytes / 1e9, 0, 'g', 4);
    if (bytes >= 1e6)
        return QStringLiteral("%1 MB").arg(bytes / 1e6, 0, 'g', 4);
    return QStringLiteral("%1 kB").arg(bytes / 1e3, 0, 'g', 4);
}

void printRun(const char *who, const Figures &f)
{
    std::printf("  %-14s %9s: %7.2f MB/s (%5.0f x line rate) in %6.2f s; %7.2f MB per CPU "
                "second of the window's thread; process CPU %3.0f%%; %lld chunks\n",
                who, qPrintable(megabytes(f["bytes"])), f["rate"] / 1e6, f["rate"] / kLineRate,
                f["seconds"], f["cpu_rate"] / 1e6, f["cpu"] * 100,
                static_cast<long long>(f["chunks"]));
    for (const char *w : {"start", "end"}) {
        const QString p = QLatin1String(w) + QLatin1Char('_');
        std::printf(
            "      a chunk near %7.1f MB, handler: median %6.1f us CPU, %6.1f us wall (mean "
            "%6.1f us wall, max %6.0f us; %5.0f B a chunk); all the thread's work per "
            "chunk: %6.1f us CPU, %6.1f us wall\n",
            f[p + QStringLiteral("at_mb")], f[p + QStringLiteral("median_chunk_cpu_us")],
            f[p + QStringLiteral("median_chunk_us")], f[p + QStringLiteral("chunk_us")],
            f[p + QStringLiteral("max_chunk_us")], f[p + QStringLiteral("chunk_bytes")],
            f[p + QStringLiteral("cpu_chunk_us")], f[p + QStringLiteral("wall_chunk_us")]);
    }
    std::printf("      the costliest chunk of the run: %.0f us in the handler\n",
                f["all_max_chunk_us"]);
    std::printf("      window thread's time: receive %.0f%%, line writes %.0f%%, display %.0f%% "
                "(%lld timer/paint events), other %.0f%%\n",
                f["share_receive"] * 100, f["share_write"] * 100, f["share_display"] * 100,
                static_cast<long long>(f["display_events"]), f["share_other"] * 100);
    std::printf("      resident: base %.1f MiB, after %.1f MiB (peak %.1f): %.3f B per console "
                "byte",
                f["base_mib"], f["rss_mib"], f["peak_mib"], f["rss_per_byte"]);
    if (f.contains(QStringLiteral("index_bytes")))
        std::printf("; row index %.1f MiB for %lld rows; buffer capacity %.1f MiB",
                    f["index_bytes"] / 1048576, static_cast<long long>(f["rows"]),
                    f["buffer_capacity"] / 1048576);
    std::printf("\n");
    if (f.contains(QStringLiteral("paint_median_ms")))
        std::printf("      paint after a jump: median %.3f ms, max %.3f ms (first %.3f ms)\n",
                    f["paint_median_ms"], f["paint_max_ms"], f["paint_first_ms"]);
    std::fflush(stdout);
}

const char *verdict(bool met)
{
    return met ? "met" : "NOT MET";
}

struct ShapeRuns
{
    const Shape *shape;
    std::optional<Figures> baseline;
    std::vector<std::pair<qint64, Figures>> runs; // by size
};

QString duration(double us)
{
    if (us >= 1e6)
        return QStringLiteral("%1 s").arg(us / 1e6, 0, 'f', 1);
    if (us >= 1e3)
        return QStringLiteral("%1 ms").arg(us / 1e3, 0, 'f', 1);
    return QStringLiteral("%1 us").arg(us, 0, 'f', 0);
}

// The QPlainTextEdit console's chunk cost as a straight line through its two windows, per
// byte of chunk so that windows with different chunk sizes compare; a guess at what a chunk
// of the same size would cost at `mb` megabytes. Zero when no growth was measured.
double baselineChunkUsAt(const Figures &b, double mb)
{
    const double growth =
        (b["end_ns_per_byte"] - b["start_ns_per_byte"]) / (b["end_at_mb"] - b["start_at_mb"]);
    if (!(growth > 0))
        return 0;
    return (b["end_ns_per_byte"] + growth * (mb - b["end_at_mb"])) * b["end_chunk_bytes"] / 1000;
}

void printSummary(const std::vector<ShapeRuns> &all, const std::optional<Figures> &floorRun)
{
    std::printf("\nSummary. Targets: ingest >= 50 MB/s; a chunk's cost (the median CPU time of "
                "the handler) at the end of each run within x1.5 of the smallest run's (of its "
                "own start for the smallest); resident <= 1.5 B per console byte above a base "
                "< 60 MiB; paint after a jump < 16 ms. Ratios against QPlainTextEdit (QPTE) use "
                "its figures at the smaller size it was fed.\n");
    if (floorRun)
        std::printf("line floor (bare QSerialPort dropping every chunk): %.1f MB/s, %.0f B a "
                    "chunk, %.1f us a chunk\n",
                    (*floorRun)["rate"] / 1e6, (*floorRun)["all_chunk_bytes"],
                    (*floorRun)["all_chunk_us"]);
    for (const ShapeRuns &s : all) {
        std::printf("\n%s: %s\n", s.shape->name, s.shape->description);
        const Figures b = s.baseline.value_or(Figures());
        const bool haveBaseline = s.baseline.has_value();
        if (haveBaseline) {
            std::printf("  QPlainTextEdit at %s: %.2f MB/s; a chunk %s near %.2f MB, %s near "
                        "%.2f MB (medians of the wall clock, x%.2f)",
                        qPrintable(megabytes(b["bytes"])), b["rate"] / 1e6,
                        qPrintable(duration(b["start_median_chunk_us"])), b["start_at_mb"],
                        qPrintable(duration(b["end_median_chunk_us"])), b["end_at_mb"],
                        b["end_median_chunk_us"] / b["start_median_chunk_us"]);
            if (baselineChunkUsAt(b, 10) > 0)
                std::printf(", straight-line guess for a %.0f-byte chunk: %s at 10 MB, %s at "
                            "100 MB, %s at 1 GB",
                            b["end_chunk_bytes"], qPrintable(duration(baselineChunkUsAt(b, 10))),
                            qPrintable(duration(baselineChunkUsAt(b, 100))),
                            qPrintable(duration(baselineChunkUsAt(b, 1000))));
            std::printf("; %.2f B per byte; paint after a jump %.2f ms median, %.2f ms max\n",
                        b["rss_per_byte"], b["paint_median_ms"], b["paint_max_ms"]);
        }
        std::printf("  %9s | %7s %6s %7s %8s | %7s %7s %6s %9s %6s %6s | %6s %6s %6s | %6s %6s "
                    "%6s | %s\n",
                    "size", "MB/s", "x line", "x QPTE", "CPU MB/s", "cpu us", "wall us", "bytes",
                    "vs", "cpu x", "wall x", "B/B", "x QPTE", "base", "p.med", "p.max", "x QPTE",
                    "targets: ingest, chunk, memory, paint");
        const Figures *smallest = s.runs.empty() ? nullptr : &s.runs.front().second;
        for (const auto &[size, f] : s.runs) {
            const bool own = smallest == &f;
            // The chunk's cost as the thread's CPU time (what the console costs, whatever
            // else the machine runs), and as wall-clock time in the handler.
            const double refCpuUs =
                own ? f["start_median_chunk_cpu_us"] : (*smallest)["end_median_chunk_cpu_us"];
            const double refUs =
                own ? f["start_median_chunk_us"] : (*smallest)["end_median_chunk_us"];
            const double chunkRatio = f["end_median_chunk_cpu_us"] / refCpuUs;
            const double wallRatio = f["end_median_chunk_us"] / refUs;
            auto ratio = [&](double ours, double theirs) {
                return haveBaseline && theirs > 0
                           ? QString::number(ours / theirs, 'f', ours / theirs < 10 ? 2 : 0)
                           : QStringLiteral("-");
            };
            std::printf(
                "  %9s | %7.2f %6.0f %7s %8.2f | %7.1f %7.1f %6.0f %9s %6.2f %6.2f | "
                "%6.3f %6s %6.1f | %6.2f %6.2f %6s | %s, %s, %s, %s\n",
                qPrintable(megabytes(double(size))), f["rate"] / 1e6, f["rate"] / kLineRate,
                qPrintable(ratio(f["rate"], b["rate"])), f["cpu_rate"] / 1e6,
                f["end_median_chunk_cpu_us"], f["end_median_chunk_us"], f["end_chunk_bytes"],
                own ? "own start" : qPrintable(megabytes(double(s.runs.front().first))), chunkRatio,
                wallRatio, f["rss_per_byte"],
                qPrintable(ratio(f["rss_per_byte"], b["rss_per_byte"])), f["base_mib"],
                f["paint_median_ms"], f["paint_max_ms"],
                qPrintable(ratio(f["paint_max_ms"], b["paint_max_ms"])), verdict(f["rate"] >= 50e6),
                verdict(chunkRatio <= 1.5), verdict(f["rss_per_byte"] <= 1.5 && f["base_mib"] < 60),
                verdict(f["paint_max_ms"] < 16));
        }
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The console on the real receive path: pseudo-terminal, serial link, "
                       "buffer, scanner and view, next to a QPlainTextEdit console."));
    parser.addHelpOption();
    const QCommandLineOption sizesOption(
        QStringLiteral("sizes"), QStringLiteral("Console sizes in MB, comma-separated (10)."),
        QStringLiteral("list"), QStringLiteral("10"));
    const QCommandLineOption shapesOption(
        QStringLiteral("shapes"),
        QStringLiteral("Line shapes, comma-separated: crlf, cr, words, solid (crlf,cr,words)."),
        QStringLiteral("list"), QStringLiteral("crlf,cr,words"));
    const QCommandLineOption baselineLinesOption(
        QStringLiteral("baseline-lines"),
        QStringLiteral("MB fed to the QPlainTextEdit console for shapes with line breaks, 0 "
                       "for none (2)."),
        QStringLiteral("MB"), QStringLiteral("2"));
    const QCommandLineOption baselineNoBreakOption(
        QStringLiteral("baseline-nobreak"),
        QStringLiteral("MB fed to the QPlainTextEdit console without line breaks, 0 for none "
                       "(0.25)."),
        QStringLiteral("MB"), QStringLiteral("0.25"));
    const QCommandLineOption floorOption(
        QStringLiteral("floor-size"),
        QStringLiteral("MB for the line-floor run (a bare QSerialPort), 0 for none (50)."),
        QStringLiteral("MB"), QStringLiteral("50"));
    const QCommandLineOption jumpsOption(QStringLiteral("jumps"),
                                         QStringLiteral("Jumps timed per run (50)."),
                                         QStringLiteral("n"), QStringLiteral("50"));
    const QCommandLineOption sameThreadOption(
        QStringLiteral("same-thread"),
        QStringLiteral("Write the line from the window's own thread instead of a thread of "
                       "its own."));
    QCommandLineOption childOption(QStringLiteral("child"), QStringLiteral("internal"),
                                   QStringLiteral("target"));
    childOption.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption shapeOption(QStringLiteral("shape"), QStringLiteral("internal"),
                                   QStringLiteral("name"));
    shapeOption.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption bytesOption(QStringLiteral("bytes"), QStringLiteral("internal"),
                                   QStringLiteral("n"));
    bytesOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({sizesOption, shapesOption, baselineLinesOption, baselineNoBreakOption,
                       floorOption, jumpsOption, sameThreadOption, childOption, shapeOption,
                       bytesOption});
    parser.process(app);
    const int jumps = parser.value(jumpsOption).toInt();

    if (parser.isSet(childOption)) {
        RunOptions options;
        options.target = parser.value(childOption);
        options.shape = findShape(parser.value(shapeOption));
        options.total = parser.value(bytesOption).toLongLong();
        options.jumps = jumps;
        options.sameThread = parser.isSet(sameThreadOption);
        if (!options.shape || options.total <= 0)
            return 2;
        return runChild(options);
    }

    g_childOptions = {QStringLiteral("--jumps"), QString::number(jumps)};
    if (parser.isSet(sameThreadOption))
        g_childOptions += QStringLiteral("--same-thread");

    std::vector<qint64> sizes;
    for (const QString &mb : parser.value(sizesOption).split(u',', Qt::SkipEmptyParts))
        sizes.push_back(qint64(mb.toDouble() * 1e6));
    std::sort(sizes.begin(), sizes.end());
    const qint64 baselineLines = qint64(parser.value(baselineLinesOption).toDouble() * 1e6);
    const qint64 baselineNoBreak = qint64(parser.value(baselineNoBreakOption).toDouble() * 1e6);
    const qint64 floorSize = qint64(parser.value(floorOption).toDouble() * 1e6);

    std::printf("Receive path: pseudo-terminal -> SerialLink -> ConsoleBuffer -> ReplyScanner + "
                "ConsoleView in TFormProgram, offscreen; the line's own rate is %.0f B/s; %d "
                "cores, load average %s\n",
                kLineRate, QThread::idealThreadCount(), qPrintable(loadAverage()));
    std::optional<Figures> floorRun;
    if (floorSize > 0) {
        floorRun = run("floor", kShapes[0], floorSize);
        if (floorRun)
            std::printf("line floor, a bare QSerialPort dropping every chunk: %.1f MB/s, %.0f B "
                        "a chunk, %.1f us a chunk in the handler\n",
                        (*floorRun)["rate"] / 1e6, (*floorRun)["all_chunk_bytes"],
                        (*floorRun)["all_chunk_us"]);
    }

    std::vector<ShapeRuns> all;
    for (const QString &name : parser.value(shapesOption).split(u',', Qt::SkipEmptyParts)) {
        const Shape *shape = findShape(name);
        if (!shape) {
            std::fprintf(stderr, "unknown shape %s\n", qPrintable(name));
            return 2;
        }
        std::printf("\n%s: %s\n", shape->name, shape->description);
        ShapeRuns runs{shape, std::nullopt, {}};
        const qint64 baselineSize = shape->hasBreaks ? baselineLines : baselineNoBreak;
        if (baselineSize > 0) {
            runs.baseline = run("plaintext", *shape, baselineSize);
            if (runs.baseline)
                printRun("QPlainTextEdit", *runs.baseline);
            else
                std::printf("  QPlainTextEdit at %s: failed\n",
                            qPrintable(megabytes(double(baselineSize))));
        }
        for (qint64 size : sizes) {
            // The buffer, the row index and the base, with room to spare.
            const double neededMiB = double(size) * 1.6 / 1048576 + 400;
            if (availableMiB() < neededMiB) {
                std::printf("  console   %9s: skipped, %.0f MiB available and about %.0f needed\n",
                            qPrintable(megabytes(double(size))), availableMiB(), neededMiB);
                continue;
            }
            const std::optional<Figures> f = run("console", *shape, size);
            if (!f) {
                std::printf("  console   %9s: failed\n", qPrintable(megabytes(double(size))));
                continue;
            }
            printRun("console", *f);
            runs.runs.emplace_back(size, *f);
        }
        all.push_back(std::move(runs));
    }
    printSummary(all, floorRun);
    std::printf("load average at the end: %s\n", qPrintable(loadAverage()));
    return 0;
}
