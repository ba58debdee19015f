/*
 * Drives a window of the Qt backend for the tests and records what its procedure receives.
 * Messages taken from the queue by PumpMessages or RunMessageLoop are dispatched to the window,
 * and RecordingProcedure appends each one it is given to the shared Log, which the counting
 * helpers read. SetUp and TearDown both replace that Log, so counts start from nothing in each
 * test. A modal widget blocks its caller, so its answer has to be arranged with AnswerNextModal
 * before it is opened.
 */
#include "tests/qt/support/backend_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>

#include "platform/qt/qt_application.h"
#include "platform/qt/qt_message_loop.h"
#include "platform/qt/qt_widgets.h"
#include "platform/qt/qt_window_record.h"
#include "port/messages.h"

ProcedureLog Log;

namespace {

// Stays at 1.0, one device pixel to a logical one, until SetExpectedDevicePixelRatio is called.
double expectedRatio = 1.0;

}  // namespace

// Logs before anything else, so a message that the test's handler answers is counted too. A
// handler that returns no value lets the message go on to the switch.
intptr_t RecordingProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam) {
    Log.messages.push_back({message, wParam, lParam});
    if (Log.handler) {
        if (const std::optional<intptr_t> answer = Log.handler(window, message, wParam, lParam)) {
            return *answer;
        }
    }
    switch (message) {
        case Message::Destroy:
            PostQuit(0);
            return 0;
        case Message::DropFiles: {
            auto* drop = reinterpret_cast<DropHandle>(wParam);
            std::vector<std::string> paths;
            for (uint32_t i = 0; i < DropFileCount(drop); ++i) {
                char path[1040];
                DropFilePath(drop, i, path, sizeof path);
                paths.push_back(path);
            }
            Log.drops.push_back(paths);
            // Reached only when the handler left the message alone: one that answers DropFiles
            // itself skips both the logged paths and this release.
            ReleaseDrop(drop);
            return 0;
        }
        default:
            return DefaultProcessing(window, message, wParam, lParam);
    }
}

void SetExpectedDevicePixelRatio(double ratio) {
    expectedRatio = ratio;
}

double ExpectedDevicePixelRatio() {
    return expectedRatio;
}

// Returns once the queue is found empty twice, with Qt's events processed in between, since those
// events may queue further messages. The limit of 100 rounds ends it even when each message brings
// about another.
void PumpMessages() {
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
        if (!HasQueuedMessage()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!HasQueuedMessage()) {
                return;
            }
        }
        WindowMessage message;
        if (GetNextMessage(&message) == 0) {
            return;
        }
        TranslateKeys(&message);
        DispatchToWindow(&message);
    }
}

// Returns the exit code carried by the quit message. If the loop outlasts the given seconds, the
// watchdog records a failure and posts quit with 99, so the test fails instead of hanging.
int RunMessageLoop(int seconds) {
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        ADD_FAILURE() << "the message loop did not end";
        PostQuit(99);
    });
    watchdog.start(seconds * 1000);
    WindowMessage message;
    while (GetNextMessage(&message) != 0) {
        TranslateKeys(&message);
        DispatchToWindow(&message);
    }
    return static_cast<int>(message.wParam);
}

// Returns at once; a timer looks every 10 ms, and still fires inside the event loop that a modal
// widget runs. With no new visible modal after 5000 ms it records a failure and gives up.
void AnswerNextModal(std::function<void(QWidget*)> answer) {
    auto* poll = new QTimer(qApp);
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    // The widget open now, if any, is the one being answered: the next is another.
    QPointer<QWidget> current = QApplication::activeModalWidget();
    QObject::connect(poll, &QTimer::timeout, [poll, elapsed, answer, current] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || modal == current) {
            if (elapsed->elapsed() > 5000) {
                ADD_FAILURE() << "no modal dialog or box opened";
                poll->deleteLater();
                poll->stop();
            }
            return;
        }
        // Stopped before the answer runs, because an answer that processes events would otherwise
        // let the timer fire again and answer twice. Deletion is deferred as this lambda is still
        // being called by the timer.
        poll->stop();
        poll->deleteLater();
        QPointer<QWidget> answered = modal;
        answer(modal);
        QTimer::singleShot(5000, qApp, [answered] {
            if (answered != nullptr && answered->isVisible()) {
                ADD_FAILURE() << "the answer left the modal widget open: "
                              << answered->metaObject()->className();
                // Rejecting the dialog ends its own loop, so the blocked test can go on after the
                // failure.
                if (auto* dialog = qobject_cast<QDialog*>(answered.data())) {
                    dialog->reject();
                }
            }
        });
    });
    poll->start(10);
}

int CountOf(uint32_t message) {
    int n = 0;
    for (const LoggedMessage& m : Log.messages) {
        n += m.message == message;
    }
    return n;
}

std::vector<uint32_t> MessageCodes() {
    std::vector<uint32_t> codes;
    for (const LoggedMessage& m : Log.messages) {
        codes.push_back(m.message);
    }
    return codes;
}

QWidget* MainWidgetOf(WindowHandle window) {
    return OwnerWidget(window);
}

QWidget* ClientWidgetOf(WindowHandle window) {
    // The record is read only after the liveness check, so a destroyed window gives null.
    return IsLiveWindow(window) ? window->client : nullptr;
}

void BackendTest::SetUp() {
    Log = ProcedureLog{};
}

void BackendTest::TearDown() {
    // Whatever a test left open is closed, and no test sees another's windows or messages.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
    }
    // Comes before the log is cleared, so that messages sent while closing down are wiped as well.
    FinishQtBackend();
    Log = ProcedureLog{};
}

// Uses EXPECT because gtest's ASSERT needs a function returning void; a failed creation therefore
// returns null to the test. Without show, nothing is pumped and the window stays unpainted.
WindowHandle BackendTest::MakeWindow(uint32_t classStyle, bool show) {
    const WindowClassRecord record = {classStyle, RecordingProcedure, "FirstIco", "FirstMenu",
                                      kTestClass};
    EXPECT_NE(RegisterWindowClass(&record), 0);
    const WindowCreation creation = {
        kTestClass, "Amber Quill View", WindowStyle::OverlappedWindow, 0, 0, 640, 480};
    window = CreateMainWindow(&creation);
    EXPECT_NE(window, nullptr);
    if (window != nullptr && show) {
        ShowMainWindow(window, ShowCommand::Default);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(MainWidgetOf(window)));
        UpdateMainWindow(window);
        PumpMessages();
    }
    return window;
}
