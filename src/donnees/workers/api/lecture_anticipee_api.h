#pragma once
// The shop's item that the next update will start from, read while the current one is sent:
// a backlog of updates then waits for one request per item, not two. The change queue asks
// for it for its next entry; the read goes once the body of the next write through the request
// layer has gone (sent sooner, it would reach the shop while the write still uploads, and be
// served first while the queue awaits the write); HelperWorkerApi::lireElementXml takes it for
// the same URL, and reads as usual when it was not started.
//
// A write through the request layer drops a read ahead unless the write is to another item of
// the same resource ("products/5" keeps a read of "products/6"), and the queue drops what is
// left at the end of its series: a read is never used past a change this program made.
// The read ahead is one request, without retries nor reports: anything but an item answered
// 200 leaves the update to read as usual, with its retries and its reports.
//
// The queue's local reads for its next entry wait for the same moment (apresEcritureEnvoyee):
// started with the write, their answers would take the interface thread while the network
// thread waits on it for the write's body.
#include "donnees/workers/api/element_xml_boutique.h"

#include <QFuture>
#include <QString>
#include <functional>
#include <optional>

class LectureAnticipeeApi {
public:
    using Lecture = QFuture<std::optional<ElementXmlBoutique>>;

    // The read of `url`, to start once the next write has gone; the oldest read not taken goes
    // when two are.
    static void anticiper(const QString& url);
    // The read started for exactly this URL, taken: none when there is none, it was dropped or
    // it has not started.
    static std::optional<Lecture> prendre(const QString& url);
    // A write is about to go to `url`: drops the reads it may change, and no read of what it
    // may change is asked until it ends.
    static void avantEcriture(const QString& url);
    // A write's body has gone to the shop: the reads waiting for it start.
    static void ecritureEnvoyee();
    // The write to `url` was answered or failed; the reads still waiting start.
    static void ecritureTerminee(const QString& url);
    static void abandonner();

    // `travail` runs on the interface thread when the reads waiting for the next write start;
    // the ticket given back runs it at once through executerMaintenant if it still waits.
    static quint64 apresEcritureEnvoyee(std::function<void()> travail);
    static void executerMaintenant(quint64 ticket);
};
