#pragma once
// An icon button whose tooltip and accessible name come from a translation key, written again
// at each change of the interface language.
#include <QString>
#include <QToolButton>

class BoutonInfobulleTraduite : public QToolButton {
public:
    explicit BoutonInfobulleTraduite(QString cle, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* evenement) override;

private:
    void _traduire();

    QString _cle;
};
