// SPDX-License-Identifier: GPL-3.0-or-later
// The bound lookup list and the model of its rows.
#include "boundwidgets/dblookupcombo.h"

#include "boundwidgets/boundhooks.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>

// The rows of the lookup dataset, read in place: one column per display
// field, the key kept beside them.
class TDBLookupListModel : public QAbstractTableModel {
public:
    TDBLookupListModel(QObject *parent, std::function<void()> changed)
        : QAbstractTableModel(parent), m_link(this), m_changed(std::move(changed))
    {
    }

    TDataSource *Source() const { return m_link.DataSource(); }
    void SetSource(TDataSource *source)
    {
        m_link.SetDataSource(source);
        reload();
    }
    const QString &KeyField() const { return m_keyName; }
    void SetKeyField(const QString &name)
    {
        m_keyName = name;
        reload();
    }
    const QString &DisplayFields() const { return m_displayNames; }
    void SetDisplayFields(const QString &names)
    {
        m_displayNames = names;
        reload();
    }

    // The row whose key is key; -1 when none.
    int RowOfKey(const QString &key) const
    {
        if (!m_key || key.isEmpty())
            return -1;
        const TDataSet *dataSet = m_link.DataSet();
        for (int row = 0; row < m_rows; ++row) {
            if (dataSet->RowText(row, m_key, false) == key)
                return row;
        }
        return -1;
    }
    QString KeyOfRow(int row) const
    {
        if (!m_key || row < 0 || row >= m_rows)
            return {};
        return m_link.DataSet()->RowText(row, m_key, false);
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows || index.column() >= columnCount())
            return {};
        const TField *field = m_shown[static_cast<size_t>(index.column())];
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_link.DataSet()->RowText(index.row(), field);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignVCenter | (field->RightAligned() ? Qt::AlignRight : Qt::AlignLeft));
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
            return {};
        return m_shown[static_cast<size_t>(section)]->FieldName();
    }

    void reload()
    {
        beginResetModel();
        m_key = nullptr;
        m_shown.clear();
        m_rows = 0;
        const TDataSet *dataSet = m_link.DataSet();
        if (dataSet && m_link.Active()) {
            m_key = dataSet->FindField(m_keyName);
            for (const QString &name : m_displayNames.split(u';', Qt::SkipEmptyParts)) {
                if (TField *field = dataSet->FindField(name.trimmed()))
                    m_shown.push_back(field);
            }
            if (m_key && !m_shown.empty())
                m_rows = dataSet->RowCount();
        }
        endResetModel();
        if (m_changed)
            m_changed();
    }

private:
    // Only whole changes of the list matter; its current record does not.
    class Link : public TDataLink {
    public:
        explicit Link(TDBLookupListModel *model) : m_model(model) {}

    protected:
        void ActiveChanged() override { m_model->reload(); }
        void DataSetChanged() override { m_model->reload(); }
        void DataSetScrolled() override {}
        void EditingChanged() override { m_model->reload(); }

    private:
        TDBLookupListModel *m_model;
    };

    Link m_link;
    std::function<void()> m_changed;
    QString m_keyName;
    QString m_displayNames;
    TField *m_key = nullptr;
    std::vector<TField *> m_shown;
    int m_rows = 0;
};

TDBLookupCombo::TDBLookupCombo(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(false);
    m_list = new TDBLookupListModel(this, [this] { syncToField(); });
    setModel(m_list);

    m_dataLink.OnDataChange = [this] { syncToField(); };
    // Only the user's choice raises activated(), never setCurrentIndex().
    connect(this, &QComboBox::activated, this, &TDBLookupCombo::userChose);
}

QTableView *TDBLookupCombo::ListView() const
{
    // Made when first wanted, mostly when the list first drops down: making
    // the table is most of what a combo box costs.
    if (!m_view)
        const_cast<TDBLookupCombo *>(this)->makeView();
    return m_view;
}

void TDBLookupCombo::makeView()
{
    m_view = new QTableView(this);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 4);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->horizontalHeader()->setSectionsClickable(false);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_view->setCornerButtonEnabled(false);
    setView(m_view);
    applyOptions();
}

TDBLookupCombo::~TDBLookupCombo() = default;

TDataSource *TDBLookupCombo::LookupSource() const
{
    return m_list->Source();
}

void TDBLookupCombo::SetLookupSource(TDataSource *source)
{
    m_list->SetSource(source);
}

QString TDBLookupCombo::LookupField() const
{
    return m_list->KeyField();
}

void TDBLookupCombo::SetLookupField(const QString &fieldName)
{
    m_list->SetKeyField(fieldName);
}

QString TDBLookupCombo::LookupDisplay() const
{
    return m_list->DisplayFields();
}

void TDBLookupCombo::SetLookupDisplay(const QString &fieldNames)
{
    m_list->SetDisplayFields(fieldNames);
}

// Qt draws the lines of a table in one go: the drop-down shows them when
// either kind is asked for.
void TDBLookupCombo::SetOptions(TDBLookupListOptions options)
{
    m_options = options;
    if (m_view)
        applyOptions();
}

void TDBLookupCombo::applyOptions()
{
    m_view->setShowGrid(m_options & (TDBLookupListOption::loColLines | TDBLookupListOption::loRowLines));
    m_view->horizontalHeader()->setVisible(m_options.testFlag(TDBLookupListOption::loTitles));
}

QString TDBLookupCombo::Value() const
{
    return m_list->KeyOfRow(currentIndex());
}

void TDBLookupCombo::syncToField()
{
    const TField *field = m_dataLink.Field();
    const int row = field && !field->IsNull() ? m_list->RowOfKey(field->AsString()) : -1;
    setCurrentIndex(row);
}

bool TDBLookupCombo::ChooseValue(const QString &key)
{
    TField *field = m_dataLink.Field();
    if (!field || m_list->RowOfKey(key) < 0)
        return false;
    if (!field->IsNull() && field->AsString() == key)
        return true; // chosen already: nothing to change
    if (!m_dataLink.CanModify() || !m_dataLink.Edit())
        return false;
    field->SetAsString(key);
    return true;
}

void TDBLookupCombo::userChose(int row)
{
    const QString key = m_list->KeyOfRow(row);
    bool chosen = false;
    RunGuarded(this, [&] { chosen = ChooseValue(key); });
    if (!chosen)
        syncToField(); // back to what the field holds
}

void TDBLookupCombo::showPopup()
{
    // The table is at least as wide as its columns need.
    ListView()->resizeColumnsToContents();
    int width = 0;
    for (int column = 0; column < m_list->columnCount(); ++column)
        width += m_view->columnWidth(column);
    m_view->setMinimumWidth(width + m_view->frameWidth() * 2);
    QComboBox::showPopup();
}

void TDBLookupCombo::keyPressEvent(QKeyEvent *event)
{
    // A character the handler puts in place of the typed one changes
    // nothing here: the key goes on as it was pressed.
    QChar key = TypedChar(event);
    if (OfferKey(this, OnKeyPress, event, key))
        return;
    QComboBox::keyPressEvent(event);
}
