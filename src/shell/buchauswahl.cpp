// SPDX-License-Identifier: GPL-3.0-or-later
// The checkbook chooser's window: its three strips, the places, the
// directory list and the rules for the chosen text.
#include "shell/buchauswahl.h"

#include "base/filenames.h"
#include "ui/fonts.h"
#include "ui/formscaling.h"
#include "ui/icons.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QStorageInfo>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Each list item carries its full path and its depth: the click and key handlers read the path,
// the delegate reads the depth.
constexpr int PathRole = Qt::UserRole;
constexpr int LevelRole = Qt::UserRole + 1;
constexpr int ItemHeight = 16;
constexpr int Indent = 12;
// The list keeps this height at every window size; resizeEvent() sets it against the lower edge.
constexpr int ListHeight = 181;

// The directory above path; the root is its own parent.
QString parentOf(const QString &path)
{
    // Expects a clean path without a trailing slash: "/home/ann" gives "/home", while "/home" has
    // its only slash at 0 and gives "/".
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Compares text only, so both paths must be clean and absolute. The added slash keeps "/home/anna"
// from counting as within "/home/ann". The root needs its own case, because "/" plus a slash would
// be "//", which no clean path starts with.
bool isWithin(const QString &path, const QString &root)
{
    return root == u'/' || path == root || path.startsWith(root + u'/');
}

// Mounts that hold no files of the user: the kernel's and the system's own
// file systems, memory file systems, container layers and snaps.
bool holdsUserFiles(const QStorageInfo &volume)
{
    static const QSet<QByteArray> pseudoTypes = {
        "proc",     "sysfs",      "devtmpfs", "devpts",     "tmpfs",     "ramfs",      "cgroup",
        "cgroup2",  "overlay",    "squashfs", "securityfs", "debugfs",   "tracefs",    "pstore",
        "bpf",      "mqueue",     "hugetlbfs", "fusectl",   "configfs",  "autofs",     "binfmt_misc",
        "nsfs",     "efivarfs",   "rpc_pipefs", "selinuxfs", "nfsd",     "fuse.portal", "fuse.gvfsd-fuse",
    };
    static const QStringList systemPlaces = {
        QStringLiteral("/proc"), QStringLiteral("/sys"),  QStringLiteral("/dev"),
        QStringLiteral("/boot"), QStringLiteral("/snap"), QStringLiteral("/var/lib/docker"),
        QStringLiteral("/var/lib/containers"),
    };
    if (!volume.isValid() || !volume.isReady() || pseudoTypes.contains(volume.fileSystemType()))
        return false;
    const QString root = volume.rootPath();
    // Places below a system place are dropped too: "/boot/efi" goes because of "/boot", but
    // "/bootdisk" stays.
    return std::none_of(systemPlaces.begin(), systemPlaces.end(),
                        [&root](const QString &place) { return isWithin(root, place); });
}

// Indents each entry of the directory list by its depth.
class DirectoryItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem indented(option);
        // Only the left edge moves, by 12 pixels a level, so an entry at level 3 starts 36 pixels
        // in and still ends at the right edge of the row.
        indented.rect.setLeft(option.rect.left() + index.data(LevelRole).toInt() * Indent);
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        return QSize(size.width() + index.data(LevelRole).toInt() * Indent, ItemHeight);
    }
};

QFrame *Panel(QWidget *parent, const char *name)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    return panel;
}

} // namespace

// The order of the calls to add() decides which caption wins. A path that is already listed is not
// added again, so root, home and program directory keep their own names even where they are also
// mount points.
QList<ChooserPlace> ChooserPlaces(const QString &home, const QString &programDirectory)
{
    QList<ChooserPlace> places;
    // The caption names the place; a volume also shows where it is mounted.
    auto add = [&places](const QString &caption, const QString &path) {
        if (path.isEmpty() || !QFileInfo(path).isDir())
            return;
        // Cleaned before the comparison, so "/home/ann/" and "/home/ann" count as one place.
        const QString clean = QDir::cleanPath(path);
        if (std::any_of(places.begin(), places.end(), [&clean](const ChooserPlace &p) { return p.path == clean; }))
            return;
        places.append({caption, clean});
    };
    add(QStringLiteral("/ (Wurzelverzeichnis)"), QStringLiteral("/"));
    add(QStringLiteral("Persönlicher Ordner"), home);
    add(QStringLiteral("Standard-Scheckbuch"), programDirectory);
    QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    std::sort(volumes.begin(), volumes.end(),
              [](const QStorageInfo &a, const QStorageInfo &b) { return a.rootPath() < b.rootPath(); });
    for (const QStorageInfo &volume : volumes) {
        if (!holdsUserFiles(volume))
            continue;
        // The caption falls back from the volume's label to the last part of its mount path:
        // without a label, "/media/usb" shows as "usb (/media/usb)".
        QString name = volume.name();
        if (name.isEmpty())
            name = QFileInfo(volume.rootPath()).fileName();
        // Both values go into one arg() call, which replaces the markers in a single pass, so a
        // volume name that contains "%2" stays as it is.
        add(QStringLiteral("%1 (%2)").arg(name.isEmpty() ? QStringLiteral("Laufwerk") : name, volume.rootPath()),
            volume.rootPath());
    }
    return places;
}

QString WithoutOneTrailingSlash(const QString &text)
{
    if (text != u'/' && text.endsWith(u'/'))
        return text.chopped(1);
    return text;
}

// Builds the three strips and their contents. The strips themselves and the directory list get
// their geometry in resizeEvent(). FormCreate() comes last, because it fills the combo box and the
// list created here.
TBuchauswahl::TBuchauswahl(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Buchauswahl"));
    setWindowTitle(QStringLiteral("Buchauswahl"));
    setModal(true);
    setFont(ArialFont(14));
    QPalette black = palette();
    black.setColor(QPalette::WindowText, Qt::black);
    black.setColor(QPalette::Text, Qt::black);
    setPalette(black);

    Panel2 = Panel(this, "Panel2");
    BitBtn1 = new QPushButton(StandardIcon(this, QStyle::SP_DialogOkButton), QStringLiteral("OK"), Panel2);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(11, 7, 93, 35);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(StandardIcon(this, QStyle::SP_DialogCancelButton), QStringLiteral("Abbruch"), Panel2);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(239, 7, 94, 35);

    Panel3 = Panel(this, "Panel3");
    Label1 = new QLabel(QStringLiteral("ausgewähltes Verzeichnis (Scheckbuch)"), Panel3);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(30, 8, 286, 20);
    Edit1 = new QLineEdit(Panel3);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(30, 31, 286, 25);
    Label1->setBuddy(Edit1);

    Panel1 = Panel(this, "Panel1");
    DriveComboBox1 = new QComboBox(Panel1);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    DriveComboBox1->setGeometry(35, 21, 286, 25);
    DirectoryListBox1 = new QListWidget(Panel1);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setItemDelegate(new DirectoryItemDelegate(DirectoryListBox1));
    DirectoryListBox1->setUniformItemSizes(true);
    DirectoryListBox1->setIconSize(QSize(ItemHeight, ItemHeight));
    // Lets eventFilter() see the list's keys before the list handles them itself.
    DirectoryListBox1->installEventFilter(this);

    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, Edit1);
    setTabOrder(Edit1, DriveComboBox1);
    setTabOrder(DriveComboBox1, DirectoryListBox1);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    // activated is sent only for a choice by the user, so the setCurrentIndex() calls in
    // fillPlaces() and selectPlaceFor() do not lead back here. m_place is set first:
    // SetDirectory() then finds the directory within it and keeps the chosen place.
    connect(DriveComboBox1, &QComboBox::activated, this, [this](int index) {
        const QString path = DriveComboBox1->itemData(index).toString();
        m_place = path;
        SetDirectory(path);
    });
    connect(DirectoryListBox1, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) {
        // fillList() clears the list and sets the current item, which both can send this signal.
        // Without the check, that would change m_directory and Edit1 in the middle of filling.
        if (m_filling || !current)
            return;
        m_directory = current->data(PathRole).toString();
        DirectoryListBox1Change();
    });
    // A click on the entry that is already current does not send currentItemChanged. This handler
    // still puts its path back into Edit1, for instance after other text was typed there.
    connect(DirectoryListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        m_directory = item->data(PathRole).toString();
        DirectoryListBox1Change();
    });
    connect(DirectoryListBox1, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { openItem(item); });

    FormCreate();
}

void TBuchauswahl::FormCreate()
{
    ScaleFormToScreen(*this, 360, 390);
    // The list starts at the process's current directory.
    const QString start = QDir::currentPath();
    // Both paths must be set before the fill calls: fillPlaces() picks the place that holds
    // m_opened, and fillList() starts from that place.
    m_opened = start;
    m_directory = start;
    fillPlaces();
    fillList();
}

void TBuchauswahl::SetProgramDirectory(const QString &directory)
{
    m_programDirectory = directory;
}

// exec() returns only when the dialog has closed, and the result is read from Edit1 alone. "OK"
// with an emptied field therefore gives the same empty text as "Abbruch".
QString TBuchauswahl::ChooseCheckbookDirectory()
{
    exec();
    return Edit1->text();
}

void TBuchauswahl::SetDirectory(const QString &directory)
{
    QString path = QDir::cleanPath(directory);
    // A relative path is joined to the opened directory, not to the selected entry, and cleaned
    // again to resolve "..": from "/home/ann", "../bob" becomes "/home/bob".
    if (!path.startsWith(u'/'))
        path = QDir::cleanPath(JoinPath(m_opened, path));
    // Climbs to the nearest existing directory: if "/a/b" is gone, "/a/b/c" opens "/a". The test
    // for the root ends the loop in any case.
    while (path != u'/' && !QFileInfo(path).isDir())
        path = parentOf(path);
    m_opened = path;
    m_directory = path;
    // The place must be right before fillList(), which takes the top of the list from it. A place
    // that still holds the directory is kept, even if a deeper one would fit as well.
    if (!isWithin(path, m_place))
        selectPlaceFor(path);
    fillList();
    // Needed here because the list's own change signal is ignored while fillList() runs.
    DirectoryListBox1Change();
}

void TBuchauswahl::DirectoryListBox1Change()
{
    Edit1->setText(m_directory);
}

void TBuchauswahl::BitBtn1Click()
{
    // The text is not checked for existence; a typed directory goes to the caller as it stands,
    // apart from the slash.
    Edit1->setText(WithoutOneTrailingSlash(Edit1->text()));
    accept();
}

void TBuchauswahl::BitBtn2Click()
{
    Edit1->clear();
    reject();
}

// accept() and reject() both end here, and QDialog turns closing the window into reject(), so this
// one place covers them.
void TBuchauswahl::done(int result)
{
    // Every way out but "OK" is "Abbruch": the close box and the system
    // menu must not choose the directory the field happens to show.
    if (result != QDialog::Accepted)
        Edit1->clear();
    QDialog::done(result);
}

void TBuchauswahl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The places may have changed (a volume mounted) and the directory may
    // be gone; the list opens again where it was left.
    fillPlaces();
    // Opens the entry selected last, not merely the directory that was open, and so fills Edit1
    // again after an "Abbruch" emptied it. It follows fillPlaces(), so a new place is chosen from
    // the current volumes.
    SetDirectory(m_directory);
    CentreOnScreen(*this);
    BitBtn1->setFocus(Qt::ActiveWindowFocusReason);
}

void TBuchauswahl::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int w = width();
    Panel2->setGeometry(0, 0, w, 49);
    Panel3->setGeometry(0, 49, w, 67);
    // The upper strips take 49 + 67 = 116. At a height of 390 the browser strip gets 274 and the
    // list starts at 274 - 181 = 93 within it; further height widens the gap between combo box and
    // list.
    const int browser = std::max(height() - 116, ListHeight);
    Panel1->setGeometry(0, 116, w, browser);
    DirectoryListBox1->setGeometry(0, browser - ListHeight, w, ListHeight);
}

void TBuchauswahl::keyPressEvent(QKeyEvent *event)
{
    // Escape is "Abbruch", as every way out but "OK" is (done()).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        BitBtn2Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TBuchauswahl::eventFilter(QObject *watched, QEvent *event)
{
    // The list by keyboard: the arrows move the selection, Right opens the
    // selected directory, Left and Backspace open the one above.
    if (watched == DirectoryListBox1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Arrow keys can carry the keypad modifier, so it is let through. Other combinations, such
        // as Alt+Left, go on to the default handling.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            switch (key->key()) {
            case Qt::Key_Right:
                openItem(DirectoryListBox1->currentItem());
                // The key is consumed even if nothing opens, with no current item or at the root,
                // so the list does not act on it as well.
                return true;
            case Qt::Key_Left:
            case Qt::Key_Backspace:
                openParent();
                return true;
            default:
                break;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TBuchauswahl::openItem(const QListWidgetItem *item)
{
    // SetDirectory() refills the list and thereby deletes item. The path is copied out first, and
    // item must not be used after the call.
    if (item)
        SetDirectory(item->data(PathRole).toString());
}

void TBuchauswahl::openParent()
{
    // Goes up from the opened directory, whichever entry is selected. If this leaves the current
    // place, SetDirectory() selects another one.
    if (m_opened != u'/')
        SetDirectory(parentOf(m_opened));
}

// Rebuilds the combo box from the current volumes. The choice survives clear() because m_place
// holds its path rather than its index.
void TBuchauswahl::fillPlaces()
{
    const QList<ChooserPlace> places = ChooserPlaces(QDir::homePath(), m_programDirectory);
    DriveComboBox1->clear();
    for (const ChooserPlace &place : places) {
        DriveComboBox1->addItem(place.caption, place.path);
        DriveComboBox1->setItemData(DriveComboBox1->count() - 1, place.path, Qt::ToolTipRole);
    }
    // The open list may be wider than the box, so long volume names show whole.
    DriveComboBox1->view()->setMinimumWidth(DriveComboBox1->view()->sizeHintForColumn(0) + 8);
    // On the first call m_place is still empty and not found, so the place is chosen from
    // m_opened. The same happens when the volume of the kept place is no longer mounted.
    const int kept = DriveComboBox1->findData(m_place);
    if (kept >= 0 && isWithin(m_opened, m_place))
        DriveComboBox1->setCurrentIndex(kept);
    else
        selectPlaceFor(m_opened);
}

void TBuchauswahl::selectPlaceFor(const QString &directory)
{
    // The innermost place that holds the directory; the root holds all.
    int best = -1;
    // The longest path that holds the directory wins: with "/", "/home/ann" and "/home/ann/usb" as
    // places, "/home/ann/usb/x" selects the third. Starting at -1 lets every match beat "nothing
    // found".
    qsizetype bestLength = -1;
    for (int i = 0; i < DriveComboBox1->count(); ++i) {
        const QString path = DriveComboBox1->itemData(i).toString();
        if (isWithin(directory, path) && path.size() > bestLength) {
            best = i;
            bestLength = path.size();
        }
    }
    m_place = best >= 0 ? DriveComboBox1->itemData(best).toString() : QStringLiteral("/");
    DriveComboBox1->setCurrentIndex(best);
}

QString TBuchauswahl::placeRoot() const
{
    // The result is the opened directory itself or one above it, which fillList() relies on when
    // it climbs from m_opened to this root.
    return isWithin(m_opened, m_place) ? m_place : QStringLiteral("/");
}

// Rebuilds the list from m_opened, m_place and m_directory: first the chain of directories down to
// the opened one, then its subdirectories one level deeper.
void TBuchauswahl::fillList()
{
    m_filling = true;
    DirectoryListBox1->clear();
    const QString root = placeRoot();

    // The way from the place down to the opened directory, as open folders.
    QStringList chain{m_opened};
    // With the place "/home" and "/home/ann/books" opened, the chain becomes "/home", "/home/ann",
    // "/home/ann/books" at levels 0 to 2, and the subdirectories get level 3.
    while (chain.first() != root && chain.first() != u'/')
        chain.prepend(parentOf(chain.first()));
    const QIcon open = StandardIcon(this, QStyle::SP_DirOpenIcon);
    const QIcon closed = StandardIcon(this, QStyle::SP_DirClosedIcon);
    QListWidgetItem *current = nullptr;
    auto add = [this, &current](const QIcon &icon, const QString &text, const QString &path, int level) {
        auto *item = new QListWidgetItem(icon, text, DirectoryListBox1);
        item->setData(PathRole, path);
        item->setData(LevelRole, level);
        item->setToolTip(path);
        if (path == m_directory)
            current = item;
    };
    // The first entry shows its full path, those below it only their last part.
    for (qsizetype i = 0; i < chain.size(); ++i)
        add(open, i == 0 ? chain[i] : QFileInfo(chain[i]).fileName(), chain[i], static_cast<int>(i));

    // Its subdirectories beneath it; hidden ones left out. A directory that
    // cannot be read lists nothing.
    const int childLevel = static_cast<int>(chain.size());
    const QStringList children =
        QDir(m_opened).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    for (const QString &child : children)
        add(closed, child, JoinPath(m_opened, child), childLevel);

    // Falls back to the opened directory, the last entry of the chain, when no entry matches
    // m_directory. An item is thus always current.
    if (!current)
        current = DirectoryListBox1->item(static_cast<int>(chain.size()) - 1);
    DirectoryListBox1->setCurrentItem(current);
    DirectoryListBox1->scrollToItem(current);
    // Cleared only after setCurrentItem(), whose signal must still be ignored.
    m_filling = false;
}
