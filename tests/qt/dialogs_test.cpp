// The open and save dialogs on their requests, and the message boxes: Qt's own widgets,
// answered by the test from inside their modal loops.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/qt/qt_application.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_window_record.h"
#include "port/messages.h"
#include "port/platform_window.h"
#include "tests/qt/support/backend_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// The window these tests hang their dialogs and boxes on is made with this class style; SetUp
// passes it to MakeWindow.
constexpr uint32_t kClass = ClassStyle::VerticalRedraw | ClassStyle::HorizontalRedraw |
                            ClassStyle::DoubleClicks | ClassStyle::ByteAlignWindow;

// The requests of the viewer's two dialogs.
constexpr char kOpenFilter[] = "QGF file (*.QGF)\0*.QGF\0すべてのファイル\0*.*\0";
// Filters are name and pattern pairs, each string closed by a NUL, and an empty name ends the
// list. The literal's own terminating NUL supplies that empty name, so one written \0 after the
// last pattern is enough.
constexpr char kSaveFilter[] = "BMP file\0*.BMP\0すべてのファイル\0*.*\0";
constexpr uint32_t kOpenFlags = DialogFlag::HideReadOnly | DialogFlag::PathMustExist;
// Differs from kOpenFlags by OverwritePrompt alone, so neither dialog asks for an existing file.
constexpr uint32_t kSaveFlags =
    DialogFlag::OverwritePrompt | DialogFlag::HideReadOnly | DialogFlag::PathMustExist;

TEST(Translations, ButtonsSpeakTheDesktopsLanguage) {
    QTranslator* japanese = InstallQtTranslations(qApp, QLocale(QLocale::Japanese, QLocale::Japan));
    ASSERT_NE(japanese, nullptr) << "Qt's Japanese translations are not installed";
    // Both strings are fetched while the translator is installed and kept as QString values, which
    // stay valid after it is deleted.
    const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
    const QString open = QCoreApplication::translate("QFileDialog", "&Open");
    // The translator is installed for the whole application, so it must come out again before
    // later tests compare English texts. The check on "Cancel" further down proves that it is
    // gone.
    QCoreApplication::removeTranslator(japanese);
    delete japanese;
    EXPECT_EQ(cancel.toStdString(), "キャンセル");
    // The exact wording of this label is left to Qt's catalogue; it is enough that it is no longer
    // the source text.
    EXPECT_NE(open, QStringLiteral("&Open"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    // A language with no catalogue to load gives null and leaves nothing to remove.
    EXPECT_EQ(InstallQtTranslations(qApp, QLocale(QLocale::Sanskrit)), nullptr);
}

TEST(NameFilters, AreTheNamesWithTheirPatternsAndAllFilesMatchesNamesWithoutADot) {
    // The pattern is appended in parentheses even where the name already shows it, so "QGF file
    // (*.QGF)" with "*.QGF" becomes "QGF file (*.QGF) (*.QGF)". The pattern "*.*" turns into "*",
    // because Qt matches the dot literally and would hide a file such as "noext".
    EXPECT_EQ(QtNameFilters(kOpenFilter),
              (QStringList{"QGF file (*.QGF) (*.QGF)", "すべてのファイル (*)"}));
    EXPECT_EQ(QtNameFilters(kSaveFilter),
              (QStringList{"BMP file (*.BMP)", "すべてのファイル (*)"}));
    // Semicolons between patterns, with or without a space after them, become the single spaces Qt
    // expects.
    EXPECT_EQ(QtNameFilters("Images\0*.png; *.jpg\0\0"), QStringList{"Images (*.png *.jpg)"});
    // A name with an empty pattern still gives a usable filter, one that matches everything.
    EXPECT_EQ(QtNameFilters("Nothing\0\0"), QStringList{"Nothing (*)"});
    // An empty first name ends the list at once, so the result is empty, the same as for a null
    // pointer.
    EXPECT_TRUE(QtNameFilters("\0").isEmpty());
    EXPECT_TRUE(QtNameFilters(nullptr).isEmpty());
}

// The fixture owns one path buffer that serves both ways: a test puts the proposal in it, the
// request points at it, and the dialog writes the chosen path back to it. Tests arm
// AnswerNextModal before they run a dialog or box, because that call does not return until the
// modal loop ends.
class Dialogs : public BackendTest {
  protected:
    void SetUp() override {
        // The base fixture comes first, since MakeWindow relies on what it sets up; Request then
        // needs the window.
        BackendTest::SetUp();
        MakeWindow(kClass);
        // Zeroing the whole buffer means no proposal, and it also gives Propose its terminator.
        std::memset(file, 0, sizeof file);
    }
    FileDialogRequest Request(bool save) {
        // The request holds a pointer to the fixture's buffer, not a copy, so tests read the
        // answer from file after the dialog has returned.
        return {window,
                save ? kSaveFilter : kOpenFilter,
                0,
                file,
                sizeof file,
                save ? "ファイルにセーブ" : "ファイルを読み込む",
                save ? kSaveFlags : kOpenFlags,
                save ? "BMP" : "QGF"};
    }
    // Copies at most 1039 characters. strncpy adds no NUL when it cuts, so the last byte must
    // still be the zero that SetUp wrote.
    void Propose(const std::string& path) { std::strncpy(file, path.c_str(), sizeof file - 1); }
    static QLineEdit* NameEdit(QWidget* dialog) {
        // This is the object name inside Qt's own widget dialog; a native dialog has no such child
        // to find.
        return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    }
    // Types a name into the dialog's file-name field and presses Enter, as a person would.
    static void Type(QWidget* dialog, const QString& name) {
        // Until the dialog has read its folder, a typed "/" makes it change folders and keep
        // only the rest of the name; a person cannot type that fast.
        if (auto* model = dialog->findChild<QFileSystemModel*>()) {
            // The wait ends as soon as the folder is loaded. Its result is ignored on purpose: if
            // the signal came before the spy was made, the wait just runs out after half a second
            // and typing goes on.
            QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
            loaded.wait(500);
        }
        QLineEdit* edit = NameEdit(dialog);
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // With the proposal selected, the first key replaces it; otherwise the typed name would be
        // mixed into the proposed one.
        edit->selectAll();
        QTest::keyClicks(edit, name);
        // Where the name completes to something, a pop-up with the candidates takes Enter.
        QWidget* popup = QApplication::activePopupWidget();
        QTest::keyClick(popup != nullptr ? popup : edit, Qt::Key_Return);
    }
    // Clicks the dialog's Open or Save button.
    static void Accept(QWidget* dialog) {
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(buttons, nullptr);
        // button() gives null for a standard button the box does not have, so Open is tried first
        // and Save is the fallback for the save dialog.
        QPushButton* button = buttons->button(QDialogButtonBox::Open);
        button = button != nullptr ? button : buttons->button(QDialogButtonBox::Save);
        ASSERT_NE(button, nullptr);
        // click() does nothing on a disabled button, which would leave the dialog waiting; this
        // check names the cause.
        ASSERT_TRUE(button->isEnabled());
        button->click();
    }
    // The temporary stream is destroyed at the end of the statement, so the file is written and
    // closed before a dialog reads the folder.
    static void Touch(const std::string& path) { std::ofstream(path) << "x"; }

    char file[1040];
    TempDir dir;
};

TEST_F(Dialogs, OpenShowsQtsOwnDialogWithTheRequestedTitleFiltersAndProposal) {
    Propose(dir.File("last.QGF"));
    Touch(dir.File("last.QGF"));
    QStringList shownFilters;
    QString title, proposed, directory, selected;
    // The starting values are the opposite of what is expected, here and for mode, so a handler
    // that did not run cannot pass for a correct dialog.
    bool native = true;
    QFileDialog::FileMode mode = QFileDialog::Directory;
    QWidget* parent = nullptr;
    AnswerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
        title = dialog->windowTitle();
        mode = dialog->fileMode();
        parent = dialog->parentWidget();
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        // If the combo box is missing the list stays empty, and the comparison after the dialog
        // reports it.
        for (int i = 0; types != nullptr && i < types->count(); ++i) {
            shownFilters.push_back(types->itemText(i));
        }
        selected = types != nullptr ? types->currentText() : QString();
        proposed = NameEdit(dialog)->text();
        directory = dialog->directory().absolutePath();
        dialog->reject();
    });
    FileDialogRequest request = Request(false);
    EXPECT_EQ(RunOpenDialog(&request), DialogCancelled);
    EXPECT_FALSE(native);
    EXPECT_EQ(title.toStdString(), "ファイルを読み込む");
    // The combo box shows the names as the request wrote them, without the pattern group that
    // QtNameFilters appends: "QGF file (*.QGF) (*.QGF)" is shown as "QGF file (*.QGF)".
    EXPECT_EQ(shownFilters, (QStringList{"QGF file (*.QGF)", "すべてのファイル"}));
    EXPECT_EQ(selected.toStdString(), "QGF file (*.QGF)");
    // The proposed path is split: the field gets the bare name and the dialog opens in its folder.
    EXPECT_EQ(proposed.toStdString(), "last.QGF");
    EXPECT_EQ(directory.toStdString(),
              QDir(QString::fromStdString(dir.path())).absolutePath().toStdString());
    EXPECT_EQ(mode, QFileDialog::AnyFile);  // no must-exist: any name in a folder that is
    EXPECT_EQ(parent, MainWidgetOf(window));
    EXPECT_EQ(std::string(file), dir.File("last.QGF"));  // cancelled: the buffer is untouched
}

TEST_F(Dialogs, OpenRefusesAFolderThatDoesNotExistAndStaysOpen) {
    const std::string missing = dir.File("no-such-folder/x.QGF");
    bool warned = false, stillOpen = false;
    AnswerNextModal([&](QWidget* dialog) {
        // The answer for the warning is armed before the button is clicked, so it is in place when
        // the second modal loop starts inside the first.
        AnswerNextModal([&, dialog](QWidget* box) {
            warned = qobject_cast<QMessageBox*>(box) != nullptr;
            qobject_cast<QDialog*>(box)->accept();
            // Inside this handler the box is still finishing. The zero timer runs once control is
            // back in the event loop, where the dialog's own state can be judged. With the dialog
            // as its context, the timer is dropped if the dialog is destroyed, and stillOpen stays
            // false.
            QTimer::singleShot(0, dialog, [&, dialog] {
                stillOpen = dialog->isVisible();
                qobject_cast<QDialog*>(dialog)->reject();
            });
        });
        // Sets the whole path at once, so no key-by-key completion or folder change gets in the
        // way.
        NameEdit(dialog)->setText(QString::fromStdString(missing));
        Accept(dialog);
    });
    FileDialogRequest request = Request(false);
    EXPECT_EQ(RunOpenDialog(&request), DialogCancelled);
    EXPECT_TRUE(warned);
    EXPECT_TRUE(stillOpen);
}

// The names the dialog lists under the filter, once it has read the folder.
void Listed(QFileDialog* dialog, const QString& filter, int expected, QStringList* names) {
    dialog->selectNameFilter(filter);
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    // The file system model fills in the background, so the row count is polled while events run,
    // for up to three seconds. On a timeout the macro returns from here and names stays empty.
    QTRY_COMPARE_WITH_TIMEOUT(view->model()->rowCount(view->rootIndex()), expected, 3000);
    for (int i = 0; i < view->model()->rowCount(view->rootIndex()); ++i) {
        names->push_back(view->model()->index(i, 0, view->rootIndex()).data().toString());
    }
    // Sorting makes the result independent of the order the view happens to use.
    names->sort();
}

TEST_F(Dialogs, PatternsIgnoreCaseAndAllFilesListsNamesWithoutADot) {
    // Two files match "*.QGF" when case is ignored, and all four match "*"; these are the counts
    // Listed waits for below.
    for (const char* name : {"a.QGF", "b.qgf", "c.png", "noext"}) {
        Touch(dir.File(name));
    }
    Propose(dir.File("a.QGF"));
    QStringList qgf, all;
    AnswerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        Listed(dialog, QtNameFilters(kOpenFilter).at(0), 2, &qgf);
        Listed(dialog, QtNameFilters(kOpenFilter).at(1), 4, &all);
        dialog->reject();
    });
    FileDialogRequest request = Request(false);
    RunOpenDialog(&request);
    EXPECT_EQ(qgf, (QStringList{"a.QGF", "b.qgf"}));
    EXPECT_EQ(all, (QStringList{"a.QGF", "b.qgf", "c.png", "noext"}));
}

// A folder that holds a file whose reads block (a hung network file, a device's file in
// /proc): here a file on which another process holds a write lease, so that every open of
// it waits until the lease is given up. The dialog lists the folder and closes at once: it
// types each file by its name and never opens one; Qt's own provider would open it to read
// its first bytes, on the thread that lists the folder, and the dialog would wait for that
// thread to end before it could close.
TEST_F(Dialogs, AFileWhoseReadsBlockDoesNotHoldTheDialog) {
    const std::string blocked = dir.File("blocked.QGF");
    Touch(blocked);
    Touch(dir.File("other.QGF"));
    Propose(dir.File("other.QGF"));
    int leased[2];
    int released[2];
    ASSERT_EQ(pipe(leased), 0);
    ASSERT_EQ(pipe2(released, O_NONBLOCK), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        signal(SIGIO, SIG_IGN);  // the system tells the holder of each open that waits
        const int fd = open(blocked.c_str(), O_RDONLY | O_CLOEXEC);
        const char state = fd >= 0 && fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 'L' : 'N';
        (void)!write(leased[1], &state, 1);
        if (state == 'L') {
            sleep(15);  // a bound for a dialog that waits, so that the suite goes on
            close(fd);
            (void)!write(released[1], "R", 1);
        }
        _exit(0);
    }
    char state = 0;
    ASSERT_EQ(read(leased[0], &state, 1), 1);
    if (state != 'L') {
        waitpid(holder, nullptr, 0);
        GTEST_SKIP() << "this file system takes no lease";
    }
    QStringList names;
    AnswerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        Listed(dialog, QtNameFilters(kOpenFilter).at(0), 2, &names);
        QTest::qWait(300);  // the folder's thread goes on to the files' icons and types
        dialog->reject();
    });
    FileDialogRequest request = Request(false);
    EXPECT_EQ(RunOpenDialog(&request), DialogCancelled);
    char mark = 0;
    const bool waitedForTheLease = read(released[0], &mark, 1) == 1;
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    for (int fd : {leased[0], leased[1], released[0], released[1]}) {
        close(fd);
    }
    EXPECT_EQ(names, (QStringList{"blocked.QGF", "other.QGF"}));
    EXPECT_FALSE(waitedForTheLease) << "the dialog closed only once the file could be opened";
}

TEST_F(Dialogs, SaveProposesTheNameAndWritesTheConfirmedPath) {
    // The file is proposed but not created, so the overwrite question in kSaveFlags does not come
    // up and Enter alone finishes the dialog.
    Propose(dir.File("photo.BMP"));
    QString proposed;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    AnswerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        proposed = NameEdit(dialog)->text();
        mode = dialog->acceptMode();
        QTest::keyClick(NameEdit(dialog), Qt::Key_Return);
    });
    FileDialogRequest request = Request(true);
    ASSERT_EQ(RunSaveDialog(&request), DialogChosen);
    EXPECT_EQ(proposed.toStdString(), "photo.BMP");
    EXPECT_EQ(mode, QFileDialog::AcceptSave);
    EXPECT_EQ(std::string(file), dir.File("photo.BMP"));
}

// A typed name without an extension gets the request's default one; the open dialog takes
// a name that does not exist, since the request does not ask for an existing file.
struct TypedCase {
    const char* name;
    bool save;
    // The names in a case are bare; the test joins the proposal and the chosen name to its
    // temporary folder, while the typed name goes in as it is.
    const char* proposal;
    const char* typed;
    const char* chosen;
};

// GoogleTest finds this by argument type and prints the case's name in failures, in place of the
// raw bytes of the struct.
void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << c.name;
}

class TypedNames : public Dialogs, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedNames, GetTheDefaultExtension) {
    const TypedCase& c = GetParam();
    // The proposal also sets the folder. In the first case the dialog opens on x.QGF, "photo" is
    // typed over it, and the request's "QGF" makes the result photo.QGF in that same folder.
    Propose(dir.File(c.proposal));
    AnswerNextModal([&c](QWidget* dialog) { Type(dialog, QString::fromUtf8(c.typed)); });
    FileDialogRequest request = Request(c.save);
    ASSERT_EQ(c.save ? RunSaveDialog(&request) : RunOpenDialog(&request), DialogChosen);
    EXPECT_EQ(std::string(file), dir.File(c.chosen));
}

// The case name becomes part of the test's name, so it must be unique in the suite and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, TypedNames,
    ::testing::Values(TypedCase{"OpenANameThatDoesNotExist", false, "x.QGF", "photo", "photo.QGF"},
                      TypedCase{"Save", true, "photo.BMP", "other", "other.BMP"}),
    [](const ::testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

struct OverwriteCase {
    const char* name;
    uint32_t flags;
    // Decides whether an answer for the question is armed at all, and is then compared with what
    // happened.
    bool asked;
    // Read when the question is expected; in the NotAsked case it has no effect.
    QMessageBox::StandardButton answer;
    int result;
};

void PrintTo(const OverwriteCase& c, std::ostream* os) {
    *os << c.name;
}

class Overwrite : public Dialogs, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(Overwrite, IsAskedOnlyWhenTheRequestSaysSo) {
    const OverwriteCase& c = GetParam();
    // The file must exist on disk, or there would be nothing to overwrite and no question in any
    // case.
    Touch(dir.File("photo.BMP"));
    Propose(dir.File("photo.BMP"));
    bool asked = false;
    AnswerNextModal([&](QWidget* dialog) {
        if (c.asked) {
            AnswerNextModal([&, dialog](QWidget* box) {
                auto* question = qobject_cast<QMessageBox*>(box);
                ASSERT_NE(question, nullptr);
                asked = true;
                question->button(c.answer)->click();
                // Answering No returns to the save dialog, which stays open, so it has to be
                // rejected for RunSaveDialog to return. That is why this case ends in
                // DialogCancelled. The timer lets the box finish first.
                if (c.answer == QMessageBox::No) {
                    QTimer::singleShot(0, dialog,
                                       [dialog] { qobject_cast<QDialog*>(dialog)->reject(); });
                }
            });
        }
        QTest::keyClick(NameEdit(dialog), Qt::Key_Return);
    });
    FileDialogRequest request = Request(true);
    // Replaces the flags Request chose; the rest of the request stays that of an ordinary save.
    request.flags = c.flags;
    EXPECT_EQ(RunSaveDialog(&request), c.result);
    EXPECT_EQ(asked, c.asked);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, Overwrite,
                         ::testing::Values(OverwriteCase{"AskedAndYes", kSaveFlags, true,
                                                         QMessageBox::Yes, DialogChosen},
                                           OverwriteCase{"AskedAndNo", kSaveFlags, true,
                                                         QMessageBox::No, DialogCancelled},
                                           OverwriteCase{"NotAsked", DialogFlag::HideReadOnly,
                                                         false, QMessageBox::Yes, DialogChosen}),
                         [](const ::testing::TestParamInfo<OverwriteCase>& info) {
                             return std::string(info.param.name);
                         });

// The backend shows no box of its own: it hands the path back as far as it fits, and the
// core, which owns every box, refuses it.
TEST_F(Dialogs, APathLongerThanTheBufferIsHandedBackCutAndNamedTooLong) {
    char small[64] = "";
    const std::string proposal = dir.File("a.QGF");
    // The proposal must leave room for its NUL, since strcpy does not check; a very long temporary
    // folder stops the test here.
    ASSERT_LT(proposal.size(), sizeof small);
    std::strcpy(small, proposal.c_str());
    FileDialogRequest request = Request(false);
    request.file = small;
    request.fileSize = sizeof small;
    // The name alone is 58 bytes, so a folder and slash of 6 bytes or more bring the path to 64,
    // one more than the buffer holds beside its NUL.
    const QString name =
        QStringLiteral("a-name-so-long-that-with-its-folder-it-passes-64-bytes.QGF");
    bool boxShown = false;
    // No box is expected, so arming an answer for one would not fit. The timer instead looks every
    // 10 ms, also inside modal loops, and closes a box if one shows up, so that the test fails
    // rather than hangs.
    QTimer boxWatch;
    QObject::connect(&boxWatch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxShown = true;
            box->accept();
        }
    });
    boxWatch.start(10);
    AnswerNextModal([&](QWidget* dialog) { Type(dialog, name); });
    EXPECT_EQ(RunOpenDialog(&request), DialogPathTooLong);
    EXPECT_FALSE(boxShown);
    // The buffer holds the first 63 bytes of the full path and a NUL, not an empty string and not
    // the old proposal.
    EXPECT_EQ(std::string(small), dir.File(name.toStdString()).substr(0, sizeof small - 1));
}

TEST_F(Dialogs, AnErrorBoxIsModalCriticalWithOneOkAndTheCaption) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title, text;
    int buttons = 0;
    QWidget* parent = nullptr;
    bool modal = false;
    AnswerNextModal([&](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        ASSERT_NE(box, nullptr);
        icon = box->icon();
        title = box->windowTitle();
        text = box->text();
        buttons = static_cast<int>(box->buttons().size());
        parent = box->parentWidget();
        modal = box->isModal();
        // Enter presses the box's default button, so this also shows that the box can be dismissed
        // from the keyboard.
        QTest::keyClick(box, Qt::Key_Return);
    });
    ShowMessageBox(window, "File Not Found : at /tmp/<b>x</b>.QGF", "Ambre Quill View",
                   kBoxIconError);
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(title.toStdString(), "Ambre Quill View");
    // The text comes back unchanged, tags included; a path may contain characters that look like
    // markup.
    EXPECT_EQ(text.toStdString(), "File Not Found : at /tmp/<b>x</b>.QGF");
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(parent, MainWidgetOf(window));
    EXPECT_TRUE(modal);
}

// The window manager writes a box's caption across its title bar: a box with a short text is
// still wide enough for its caption beside the bar's icon and buttons, each about as wide
// as the bar is high; a long text makes it wider still.
TEST_F(Dialogs, ABoxIsAtLeastAsWideAsItsCaption) {
    for (const char* caption : {"Ambre Quill View", "Error!"}) {
        // Gathers one width for each text, from the shortest to the longest, so front and back can
        // be compared after the loop.
        std::vector<int> widths;
        for (const char* text : {"x", "Error : header id error",
                                 "File Not Found : at open read file [/a/rather/long/path/to/a/"
                                 "picture/that/is/not/there.QGF]"}) {
            int width = 0;
            int wanted = 0;
            AnswerNextModal([&](QWidget* widget) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                ASSERT_NE(box, nullptr);
                width = box->width();
                QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
                font.setBold(true);
                const int bar = box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
                // Four bar heights stand for the icon and the buttons. With a caption 140 pixels
                // wide in the bold title font and a bar 30 high, the box must be at least 140 +
                // 120 = 260 wide.
                wanted = QFontMetrics(font).horizontalAdvance(QString::fromUtf8(caption)) + 4 * bar;
                qobject_cast<QDialog*>(widget)->accept();
            });
            ShowMessageBox(window, text, caption, kBoxIconError);
            EXPECT_GE(width, wanted) << text << " / " << caption;
            widths.push_back(width);
        }
        EXPECT_GT(widths.back(), widths.front()) << "the long text widens the box";
    }
}

// Qt's file dialogs open at their owner's size, which cuts their columns in a small window:
// they open at 800 x 560, or at four fifths of the screen where that is smaller.
TEST_F(Dialogs, FileDialogsOpenAtAUsableSize) {
    const QSize available = MainWidgetOf(window)->screen()->availableGeometry().size();
    // boundedTo takes the smaller width and the smaller height separately. On 1920 x 1080 four
    // fifths is 1536 x 864 and 800 x 560 stands; on 1000 x 600 it is 800 x 480, so the height
    // alone shrinks.
    const QSize expected = QSize(800, 560).boundedTo(available * 4 / 5);
    // The expected size is worked out here independently and the helper must agree before either
    // dialog is measured against it.
    ASSERT_EQ(UsableDialogSize(MainWidgetOf(window)->screen()), expected);
    for (const bool save : {false, true}) {
        QSize size;
        AnswerNextModal([&](QWidget* dialog) {
            size = dialog->size();
            qobject_cast<QDialog*>(dialog)->reject();
        });
        FileDialogRequest request = Request(save);
        EXPECT_EQ(save ? RunSaveDialog(&request) : RunOpenDialog(&request), DialogCancelled);
        EXPECT_EQ(size, expected) << (save ? "save" : "open");
    }
    // A screen too small for it: four fifths of it.
    EXPECT_EQ(kFileDialogSize.boundedTo(QSize(900, 600) * 4 / 5), QSize(720, 480));
}

TEST_F(Dialogs, AMarkupTextIsShownAsPlainText) {
    // AutoText is the default of a message box, and under it Qt would take this text for markup
    // and show an italic x without its tags.
    Qt::TextFormat format = Qt::AutoText;
    AnswerNextModal([&](QWidget* widget) {
        format = qobject_cast<QMessageBox*>(widget)->textFormat();
        qobject_cast<QDialog*>(widget)->accept();
    });
    ShowMessageBox(window, "<i>x</i>", "Error!", kBoxIconError);
    EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(Dialogs, TheWindowKeepsBeingPaintedWhileABoxIsOpen) {
    // Starts at -1 so that a handler that did not run differs from a box during which nothing was
    // painted.
    int paintsDuringBox = -1;
    bool closedDuringBox = true;
    AnswerNextModal([&](QWidget* box) {
        // Paints from before the box are subtracted, so the count covers what the resize brings
        // about.
        const int before = CountOf(Message::Paint);
        // The window is resized behind the box, and the user tries to close it.
        MainWidgetOf(window)->resize(500, 400);
        MainWidgetOf(window)->close();
        // Resize and paint arrive as events, so the loop has to run for a while before they are
        // counted.
        QTest::qWait(50);
        paintsDuringBox = CountOf(Message::Paint) - before;
        closedDuringBox = CountOf(Message::Close) > 0;
        qobject_cast<QDialog*>(box)->accept();
    });
    ShowMessageBox(window, "text", "Ambre Quill View", kBoxIconError);
    // One resize gives exactly one paint message: the window is neither frozen behind the box nor
    // painted twice.
    EXPECT_EQ(paintsDuringBox, 1);
    EXPECT_FALSE(closedDuringBox);  // the box's owner stays while the box runs
    // The refused close must not have destroyed the window either, as the box is its child.
    EXPECT_TRUE(IsLiveWindow(window));
}

}  // namespace
