#pragma once
// Files dropped on a widget as a file manager drops them: the drag enters at the widget's
// centre, then the drop. No test framework here: the benchmarks and the capture program drop
// files too.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStringList>
#include <QUrl>
#include <QWidget>

namespace tests {

inline void deposerFichiers(QWidget* zone, const QStringList& chemins)
{
    QMimeData donnees;
    QList<QUrl> urls;
    for (const QString& chemin : chemins)
        urls.append(QUrl::fromLocalFile(chemin));
    donnees.setUrls(urls);
    const QPoint centre = zone->rect().center();
    QDragEnterEvent entree(centre, Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &entree);
    QDropEvent depot(QPointF(centre), Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &depot);
}

} // namespace tests
