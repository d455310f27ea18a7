#pragma once
// The home window shown once the start-up is done: the labels of the menu sections.
#include <QWidget>

class AccueilProvisoire : public QWidget {
    Q_OBJECT
public:
    explicit AccueilProvisoire(QWidget* parent = nullptr);
};
