#include "plateforme/presse_papiers.h"

#include <QClipboard>
#include <QGuiApplication>

bool copierTexteVersPressePapier(const QString& texte)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    QClipboard* pressePapiers = QGuiApplication::clipboard();
    if (!pressePapiers)
        return false;
    pressePapiers->setText(texte, QClipboard::Clipboard);
    // Some platforms accept the call but keep nothing: only a text that reads back counts.
    return pressePapiers->text(QClipboard::Clipboard) == texte;
}
