#pragma once
#include "Dataset.h"

#include <QObject>
#include <functional>

// Links a dataset to what shows it. Grids and navigators follow its signals; the
// data module's handler sits in onDataChange.
class DataSource : public QObject, private DatasetFollower
{
    Q_OBJECT
public:
    explicit DataSource(const QString &name, Dataset *dataset = nullptr, QObject *parent = nullptr);
    ~DataSource() override;

    Dataset *dataSet() const { return m_dataset; }
    void setDataSet(Dataset *dataset);
    Dataset::State state() const;

    // Field index of the assigned column, or -1 for a change of the row or the rows.
    std::function<void(DataSource &, int field)> onDataChange;

signals:
    void dataChanged(int field);
    void stateChanged();

private:
    void datasetDataChanged(int field) override;
    void datasetStateChanged() override;
    void datasetDestroyed() override;

    Dataset *m_dataset = nullptr;
};
