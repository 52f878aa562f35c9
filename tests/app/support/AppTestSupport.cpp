#include "AppTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaEnum>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include "YbPortContext.h"
#include "ui_widget.h"
#include "widget.h"

#if defined(__SANITIZE_THREAD__)
#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>

#include <QThread>
#include <QThreadStorage>

// The toolkit's private hook for watching signals, as its own test library uses it: called
// on the emitting thread before a signal is delivered or queued.
struct QSignalSpyCallbackSet {
    using BeginCallback = void (*)(QObject* caller, int signalOrMethodIndex, void** argv);
    using EndCallback = void (*)(QObject* caller, int signalOrMethodIndex);
    BeginCallback signal_begin_callback, slot_begin_callback;
    EndCallback signal_end_callback, slot_end_callback;
};
void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet* callbackSet);
#endif

namespace tessuro::test {

namespace {

// Names of the set flags of a flag enumeration, joined by "," (one name per bit: the
// enumeration's aliases such as FirstButton are left out).
template <typename Flags>
QString flagNames(Flags flags) {
    const QMetaEnum e = QMetaEnum::fromType<Flags>();
    QStringList names;
    for (unsigned bit = 1; bit != 0; bit <<= 1)
        if (unsigned(flags) & bit) names << QString::fromLatin1(e.valueToKey(int(bit)));
    return names.join(',');
}

QString describeBox(const QMessageBox* box) {
    const QMetaEnum icons = QMetaEnum::fromType<QMessageBox::Icon>();
    return QString::fromLatin1(icons.valueToKey(box->icon())) + "/" +
           flagNames(box->standardButtons()) + "/" + box->windowTitle() + "|" + box->text();
}

QString describeDialog(const QWidget* modal) {
    QString text =
        QString::fromLatin1(modal->metaObject()->className()) + "|" + modal->windowTitle();
    if (auto* files = qobject_cast<const QFileDialog*>(modal))
        text += "|" + files->nameFilters().join(";;");
    else if (auto* input = qobject_cast<const QInputDialog*>(modal))
        text += "|" + input->labelText();
    return text;
}

// Fails the running test function (a check, so that an expected failure can cover it).
void failTest(const QString& why) {
    QTest::qVerify(false, "modal answered", qPrintable(why), __FILE__, __LINE__);
}

void forceClose(QWidget* modal) {
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
    if (modal->isVisible()) modal->hide();
}

// Watches every window that is shown and hands each modal one, once per showing, to the
// answerer that lives at that moment. Showings are queued and answered from the event
// loop that the dialog runs, never from inside show().
class ModalWatch : public QObject {
public:
    static ModalWatch* instance;
    QList<ModalAnswerer*> answerers;

    explicit ModalWatch(QObject* parent) : QObject(parent) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show && object->isWidgetType() &&
            static_cast<QWidget*>(object)->isWindow()) {
            shown.append(static_cast<QWidget*>(object));
            QTimer::singleShot(0, this, &ModalWatch::answerShown);
        }
        return false;
    }

private:
    void answerShown() {
        // Answering may run a nested event loop that comes back here: take each showing
        // off the queue before answering it.
        while (!shown.isEmpty()) {
            QPointer<QWidget> modal = shown.takeFirst();
            if (!modal || !modal->isVisible() || !modal->isModal()) continue;
            if (!answerers.isEmpty()) {
                answerers.last()->answer(modal);
                continue;
            }
            failTest(QString("a modal \"%1\" (%2) appeared while nothing answers dialogs")
                         .arg(modal->windowTitle(), modal->metaObject()->className()));
            forceClose(modal);
        }
    }

    QList<QPointer<QWidget>> shown;
};

ModalWatch* ModalWatch::instance = nullptr;

void installModalWatch() {
    if (!ModalWatch::instance) ModalWatch::instance = new ModalWatch(QCoreApplication::instance());
}

}  // namespace

ModalAnswerer::ModalAnswerer(Handler h) : handler(std::move(h)) {
    installModalWatch();
    ModalWatch::instance->answerers.append(this);
}

ModalAnswerer::~ModalAnswerer() {
    if (ModalWatch::instance) ModalWatch::instance->answerers.removeAll(this);
}

void ModalAnswerer::answer(QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box)
        messageBoxes.append(describeBox(box));
    else
        dialogs.append(describeDialog(modal));
    QPointer<QWidget> guard(modal);
    if (handler) {
        handler(modal);
    } else if (box) {
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->done(0);
    } else {
        forceClose(modal);
    }
    if (guard && guard->isVisible()) {
        const QString title = guard->windowTitle();
        unanswered.append(title);
        failTest(QString("the modal \"%1\" (%2) was still open after its answer")
                     .arg(title, guard->metaObject()->className()));
        forceClose(guard);
    }
}

QString warningBox(const QString& title, const QString& text) {
    return "Warning/Ok/" + title + "|" + text;
}

QString informationBox(const QString& title, const QString& text) {
    return "Information/Ok/" + title + "|" + text;
}

QString fileDialog(const QString& caption, const QString& filters) {
    return "QFileDialog|" + caption + "|" + filters;
}

ModalAnswerer::Handler chooseFile(const QString& path) {
    return [path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog || path.isEmpty()) {
            forceClose(modal);
            return;
        }
        // selectFile leaves the name field alone while that field has the focus, and
        // whether it has it yet depends on timing: write the name into the field as well.
        dialog->selectFile(path);
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) name->setText(path);
        static_cast<QDialog*>(dialog)->accept();  // protected in QFileDialog
    };
}

void isolateSettingsStore() {
    // ctest gives every test program a home of its own; test mode keeps a program run by
    // hand away from the user's store as well.
    QStandardPaths::setTestModeEnabled(true);
}

void clearSettingsStore() {
    isolateSettingsStore();
    QSettings settings("Velmor", "Tessuro");
    settings.clear();
    settings.sync();
}

std::unique_ptr<Widget> makeWindow(bool clearSettings) {
    isolateSettingsStore();
    if (clearSettings) clearSettingsStore();
    return std::make_unique<Widget>();
}

bool openThroughPanel(Widget* w, int timeoutMs) {
    QTest::mouseClick(w->ui->btnOpenPort, Qt::LeftButton);
    return QTest::qWaitFor([w] { return w->isEnabled(); }, timeoutMs);
}

int bytesInRing(void* handle) {
    auto* context = static_cast<YbPortContext*>(handle);
    auto* port = context ? dynamic_cast<YbThreadIO*>(context->currentIO) : nullptr;
    return port ? static_cast<int>(port->RingSize()) : 0;
}

ChineseTranslation::ChineseTranslation() {
    loaded = translator.load(":/translations/zh_CN.qm");
    QCoreApplication::installTranslator(&translator);
}

ChineseTranslation::~ChineseTranslation() {
    QCoreApplication::removeTranslator(&translator);
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

QString hexPairs(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

}  // namespace tessuro::test

#if defined(__SANITIZE_THREAD__)
// Qt is not built with ThreadSanitizer, so the sanitizer cannot see that whatever a thread
// wrote before emitting a signal is visible to the slot that a queued connection runs on
// another thread (the toolkit hands the event over under its own lock). Tell it: each
// signal emitted releases, and each event delivered acquires, one common token.
namespace {
char signalToken;

void signalEmitted(QObject*, int, void**) {
    __tsan_release(&signalToken);
}

// The same holds for a thread's end: what a thread did up to its last moment (objects
// deleted on it as it finishes) comes before the return of QThread::wait() on another
// thread. The toolkit deletes each thread's storage as the thread finishes, after its
// last deferred deletions and before waking the waiters: the storage's destructor
// releases, and the wait below acquires once it has seen the thread end.
char threadEndToken;

struct ThreadEndRelease {
    ~ThreadEndRelease() { __tsan_release(&threadEndToken); }
};

QThreadStorage<ThreadEndRelease*>& threadEnds() {
    static QThreadStorage<ThreadEndRelease*> storage;
    return storage;
}

bool eventDelivered(void**) {
    __tsan_acquire(&signalToken);
    // Every thread that runs code of ours has events delivered on it.
    if (!threadEnds().hasLocalData()) threadEnds().setLocalData(new ThreadEndRelease);
    return false;  // deliver as usual
}

QSignalSpyCallbackSet signalHandOff = {signalEmitted, nullptr, nullptr, nullptr};
}  // namespace

// Every wait of the test programs goes through these first, then through the toolkit's own
// (which calls its other form directly, so each form is wrapped).
template <typename Deadline>
static bool toolkitWait(QThread* thread, Deadline deadline, const char* symbol) {
    using Wait = bool (*)(QThread*, Deadline);
    // Looked up once: each form has its one symbol.
    static const auto wait = reinterpret_cast<Wait>(dlsym(RTLD_NEXT, symbol));
    if (!wait) qFatal("%s not found in the toolkit", symbol);
    const bool ended = wait(thread, deadline);
    if (ended) __tsan_acquire(&threadEndToken);
    return ended;
}

bool QThread::wait(QDeadlineTimer deadline) {
    return toolkitWait(this, deadline, "_ZN7QThread4waitE14QDeadlineTimer");
}

bool QThread::wait(unsigned long time) {
    return toolkitWait(this, time, "_ZN7QThread4waitEm");
}
#endif

// Every test program watches for modal widgets from its start, so that a dialog shown
// while nothing answers fails the test instead of hanging it.
static void tessuroInstallModalWatch() {
#if defined(__SANITIZE_THREAD__)
    qt_register_signal_spy_callbacks(&signalHandOff);
    QInternal::registerCallback(QInternal::EventNotifyCallback, eventDelivered);
#endif
    tessuro::test::installModalWatch();
}
Q_COREAPP_STARTUP_FUNCTION(tessuroInstallModalWatch)
