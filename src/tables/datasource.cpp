// SPDX-License-Identifier: GPL-3.0-or-later
// Data sources pass their dataset's events on to their links, in the order
// in which the links joined, and then to their own handlers.
#include "tables/datasource.h"

#include <algorithm>

// Ties datasets, sources and links together by plain pointers registered on both sides: a source
// enters itself in its dataset's list, a link in its source's. SetDataSet and SetDataSource keep
// the two sides in step and the destructors undo the registration, so a link and its source may go
// in either order. An event enters at Notify and passes through Dispatch, which picks the link's
// virtual method.
TDataSource::TDataSource(QString name)
    : m_name(std::move(name))
{
}

TDataSource::~TDataSource()
{
    // Comes first, while the links still point here, so that active ones get ActiveChanged. The
    // loop then clears their back pointers; otherwise a link destroyed later would call RemoveLink
    // on a source that is gone.
    SetDataSet(nullptr);
    for (TDataLink *link : m_links)
        link->m_dataSource = nullptr;
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet) {
        auto &list = m_dataSet->m_dataSources;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->m_dataSources.push_back(this);
    Notify(TDataEvent::deActiveChange, nullptr);
}

TDataSetState TDataSource::State() const
{
    return m_dataSet ? m_dataSet->State() : TDataSetState::dsInactive;
}

void TDataSource::AddLink(TDataLink *link)
{
    m_links.push_back(link);
}

void TDataSource::RemoveLink(TDataLink *link)
{
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}

void TDataSource::Notify(TDataEvent event, TField *field)
{
    // Works on a copy because a link may join or leave while it handles the event, which would
    // invalidate iterators of m_links. The search skips a link that an earlier one removed or
    // destroyed; one that joins meanwhile misses this event.
    const std::vector<TDataLink *> links = m_links;
    for (TDataLink *link : links) {
        if (std::find(m_links.begin(), m_links.end(), link) != m_links.end())
            link->Dispatch(event, field);
    }
    switch (event) {
    case TDataEvent::deActiveChange:
    case TDataEvent::deUpdateState:
        break;
    case TDataEvent::deDataSetChange:
    case TDataEvent::deDataSetScroll:
    case TDataEvent::deRecordChange:
        if (OnDataChange)
            OnDataChange(*this, nullptr);
        break;
    case TDataEvent::deFieldChange:
        if (OnDataChange)
            OnDataChange(*this, field);
        break;
    case TDataEvent::deUpdateRecord:
        if (OnUpdateData)
            OnUpdateData(*this);
        break;
    case TDataEvent::deRowsChanged:
        // The current record, the one being inserted, is the same.
        break;
    }
}

TDataLink::~TDataLink()
{
    if (m_dataSource)
        m_dataSource->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource *source)
{
    if (source == m_dataSource)
        return;
    if (m_dataSource)
        m_dataSource->RemoveLink(this);
    m_dataSource = source;
    if (m_dataSource)
        m_dataSource->AddLink(this);
    Dispatch(TDataEvent::deActiveChange, nullptr);
}

TDataSet *TDataLink::DataSet() const
{
    return m_dataSource ? m_dataSource->DataSet() : nullptr;
}

bool TDataLink::Active() const
{
    const TDataSet *dataSet = DataSet();
    return m_dataSource && dataSet && dataSet->Active();
}

bool TDataLink::Editing() const
{
    const TDataSet *dataSet = DataSet();
    return Active()
        && (dataSet->State() == TDataSetState::dsEdit || dataSet->State() == TDataSetState::dsInsert);
}

bool TDataLink::Edit()
{
    // Active() stands first because it proves source and dataset non-null for what follows. The
    // result is read from the state afterwards, so without AutoEdit a browsing dataset gives
    // false.
    if (Active() && !Editing() && m_dataSource->AutoEdit)
        DataSet()->Edit();
    return Editing();
}

void TDataLink::Dispatch(TDataEvent event, TField *field)
{
    switch (event) {
    case TDataEvent::deActiveChange:
        if (Active() != m_active) {
            // Set before the call, so that a nested event raised in ActiveChanged does not report
            // the same change twice.
            m_active = Active();
            ActiveChanged();
        }
        break;
    case TDataEvent::deUpdateState:
        EditingChanged();
        break;
    case TDataEvent::deDataSetChange:
        DataSetChanged();
        break;
    case TDataEvent::deRowsChanged:
        RowsChanged();
        break;
    case TDataEvent::deDataSetScroll:
        DataSetScrolled();
        break;
    case TDataEvent::deRecordChange:
        RecordChanged(nullptr);
        break;
    case TDataEvent::deFieldChange:
        RecordChanged(field);
        break;
    case TDataEvent::deUpdateRecord:
        UpdateData();
        break;
    }
}
