#include "DataSource.h"

DataSource::DataSource(const QString &name, Dataset *dataset, QObject *parent) : QObject(parent)
{
    setObjectName(name);
    setDataSet(dataset);
}

DataSource::~DataSource()
{
    setDataSet(nullptr);
}

void DataSource::setDataSet(Dataset *dataset)
{
    if (m_dataset)
        m_dataset->m_sources.removeAll(this);
    m_dataset = dataset;
    if (m_dataset)
        m_dataset->m_sources.append(this);
}

Dataset::State DataSource::state() const
{
    return m_dataset ? m_dataset->state() : Dataset::State::Inactive;
}

void DataSource::tellDataChange(int field)
{
    emit dataChanged(field);
    if (onDataChange)
        onDataChange(*this, field);
}

void DataSource::tellState()
{
    emit stateChanged();
}
