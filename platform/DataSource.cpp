/*
 * Passes a dataset's notifications on as Qt signals, keeping the link valid from both ends.
 */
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
    // Leaving before joining keeps a repeated assignment of the same dataset from registering
    // twice.
    if (m_dataset)
        m_dataset->removeFollower(this);
    m_dataset = dataset;
    if (m_dataset)
        m_dataset->addFollower(this);
}

Dataset::State DataSource::state() const
{
    return m_dataset ? m_dataset->state() : Dataset::State::Inactive;
}

void DataSource::datasetDataChanged(int field)
{
    emit dataChanged(field);
    if (onDataChange)
        onDataChange(*this, field);
}

void DataSource::datasetStateChanged()
{
    emit stateChanged();
}

void DataSource::datasetDestroyed()
{
    // Cleared so that the destructor does not call into the dead dataset.
    m_dataset = nullptr;
}
