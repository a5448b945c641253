#!/usr/bin/python3
"""Draws enhanced metafiles with the office suite's drawing program: the
office reader of the fidelity comparison (tests/render/fidelity_tests.cpp).

    office_emf_player.py LIST

LIST has one picture a line: width, height, the metafile and the PNG to
write, separated by tabs. One headless office process, with a profile of its
own that is removed at the end, draws every picture. Exit status: the number
of pictures not written (at most 100), 2 when the office cannot be started.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def connect(pipe, office):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(600):
        if office.poll() is not None:
            return None
        try:
            return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except NoConnectException:
            time.sleep(0.1)
    return None


def play(desktop, exporter, width, height, emf, png):
    # The metafile opens as a drawing whose one shape is the picture; the
    # shape is exported at the size asked for.
    document = desktop.loadComponentFromURL(uno.systemPathToFileUrl(emf), "_blank", 0, (prop("Hidden", True),))
    if document is None:
        return False
    try:
        page = document.getDrawPages().getByIndex(0)
        if page.getCount() < 1:
            return False
        exporter.setSourceDocument(page.getByIndex(0))
        size = uno.Any("[]com.sun.star.beans.PropertyValue", (prop("PixelWidth", width), prop("PixelHeight", height)))
        uno.invoke(exporter, "filter", ((prop("URL", uno.systemPathToFileUrl(png)), prop("MediaType", "image/png"),
                                         prop("FilterData", size)),))
    finally:
        document.close(True)
    return os.path.exists(png)


def main():
    if len(sys.argv) != 2:
        print("usage: office_emf_player.py LIST", file=sys.stderr)
        return 2
    jobs = []
    with open(sys.argv[1], encoding="utf-8") as listing:
        for line in listing:
            fields = line.rstrip("\n").split("\t")
            if len(fields) == 4:
                jobs.append((int(fields[0]), int(fields[1]), fields[2], fields[3]))
    profile = tempfile.mkdtemp(prefix="zared-office-")
    pipe = "zared_office_%d" % os.getpid()
    office = subprocess.Popen(["soffice", "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
                               "-env:UserInstallation=" + uno.systemPathToFileUrl(profile),
                               "--accept=pipe,name=%s;urp;" % pipe],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    failures = 0
    try:
        context = connect(pipe, office)
        if context is None:
            print("office_emf_player: the office did not start", file=sys.stderr)
            return 2
        desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
        exporter = context.ServiceManager.createInstanceWithContext("com.sun.star.drawing.GraphicExportFilter", context)
        for width, height, emf, png in jobs:
            try:
                ok = play(desktop, exporter, width, height, emf, png)
            except Exception as problem:  # one picture's failure does not end the run
                print("office_emf_player: %s: %s" % (emf, problem), file=sys.stderr)
                ok = False
            failures += 0 if ok else 1
        try:
            desktop.terminate()
        except Exception:
            pass  # the bridge goes down with the office
    finally:
        try:
            office.wait(timeout=30)
        except subprocess.TimeoutExpired:
            office.kill()  # only the process this script started
            office.wait()
        shutil.rmtree(profile, ignore_errors=True)
    return min(failures, 100)


if __name__ == "__main__":
    sys.exit(main())
