#!/usr/bin/python3
"""Writes the dBASE III folders of the old-version import tests into the given folder.

v13:   a version 1.3 database (master has DLIT), code page 866, with records of each
       type, two records that cannot be converted and one deleted record.
v10:   a version 1.0 database (no DLIT), code page 1251, 40 records, DATE a date field.
upper: v10 again under upper-case file names, as folders copied from Windows hold them.
empty: a version 1.3 database without records.
Every folder gets the empty .mdx index files beside its tables.
"""
import os
import shutil
import sys

import dbf

MASTER13 = ('REC_ID N(10,0); BANK_NUM N(5,0); SCALE N(6,0); SPEED N(4,0); AMPL N(4,0); '
            'SOGLAS N(4,0); DM N(4,0); L N(4,0); M N(4,0); H N(4,0); NAKOPL N(4,0); '
            'DLITADR_LB N(4,0); DLITADR_HB N(4,0); LB N(4,0); HB N(4,0); SDVIG N(4,0); '
            'DATE C(19); MEMO M; DLIT N(4,0)')
MASTER10 = ('REC_ID N(10,0); BANK_NUM N(5,0); SCALE N(6,0); SPEED N(4,0); AMPL N(4,0); '
            'SOGLAS N(4,0); DM N(4,0); L N(4,0); M N(4,0); H N(4,0); DATE D; MEMO M')
DETAIL = 'REC_ID N(10,0); POINT_NUM N(5,0); Y N(4,0)'


def table(path, fields, codepage):
    t = dbf.Table(path, fields, dbf_type='db3', codepage=codepage)
    t.open(dbf.READ_WRITE)
    return t


def lower(values):
    return {k.lower(): v for k, v in values.items()}


def samples(detail, rec_id, count, first=0):
    for i in range(count):
        detail.append((rec_id, first + i, (i * 7 + rec_id) % 120 - 60))


def finish(folder, *tables):
    for t in tables:
        t.close()
    for name in ('master.mdx', 'detail.mdx'):
        open(os.path.join(folder, name), 'wb').close()


def v13(folder):
    master = table(os.path.join(folder, 'master.dbf'), MASTER13, 'cp866')
    detail = table(os.path.join(folder, 'detail.dbf'), DETAIL, 'cp866')
    common = dict(SPEED=100, SOGLAS=3, DM=2, L=0x50, M=0xC3, H=0, NAKOPL=4,
                  DLITADR_LB=9, DLITADR_HB=1, SDVIG=0, DLIT=10)
    rows = [
        # a Varnel-2 record: its time of day is not midnight
        dict(REC_ID=1, BANK_NUM=12, SCALE=1000, AMPL=78, LB=4, HB=0,
             DATE='05.03.2003 10:15:00', MEMO='Линия 7, муфта 3'),
        # a Varnel ver.3 record: midnight, no pulse code
        dict(REC_ID=2, BANK_NUM=3, SCALE=400, AMPL=40, LB=0, HB=0,
             DATE='05.03.2003 00:00:00', MEMO=''),
        # a Varnel ver.4 record whose number does not fit one byte
        dict(REC_ID=3, BANK_NUM=300, SCALE=200, AMPL=156, LB=1, HB=0,
             DATE='31.12.1999 00:00:00', MEMO=''),
        # unreadable date: skipped
        dict(REC_ID=4, BANK_NUM=4, SCALE=400, AMPL=10, LB=1, HB=0,
             DATE='32.13.2003', MEMO=''),
        # a sample index outside the block: skipped; its memo spans two blocks
        dict(REC_ID=5, BANK_NUM=5, SCALE=400, AMPL=10, LB=1, HB=0,
             DATE='06.03.2003 00:00:00', MEMO='Ж' * 700),
        # deleted: not a record at all
        dict(REC_ID=6, BANK_NUM=6, SCALE=400, AMPL=10, LB=0, HB=0,
             DATE='06.03.2003 00:00:00', MEMO=''),
    ]
    for r in rows:
        master.append(lower(dict(common, **r)))
    samples(detail, 1, 250)
    samples(detail, 2, 100)
    samples(detail, 3, 100)
    samples(detail, 4, 100)
    samples(detail, 5, 10, first=250)
    samples(detail, 6, 10)
    with master[5] as record:
        dbf.delete(record)
    finish(folder, master, detail)


def v10(folder):
    master = table(os.path.join(folder, 'master.dbf'), MASTER10, 'cp1251')
    detail = table(os.path.join(folder, 'detail.dbf'), DETAIL, 'cp1251')
    for n in range(1, 41):
        master.append(lower(dict(REC_ID=n, BANK_NUM=n, SCALE=400, SPEED=100, AMPL=50, SOGLAS=2,
                           DM=0, L=0, M=0, H=0, DATE=dbf.Date(2001, 2, n % 28 + 1),
                           MEMO='Трасса %d' % n)))
        samples(detail, n, 10)
    finish(folder, master, detail)


def empty(folder):
    finish(folder, table(os.path.join(folder, 'master.dbf'), MASTER13, 'cp866'),
           table(os.path.join(folder, 'detail.dbf'), DETAIL, 'cp866'))


def main():
    root = sys.argv[1]
    shutil.rmtree(root, ignore_errors=True)
    for name, build in (('v13', v13), ('v10', v10), ('empty', empty)):
        folder = os.path.join(root, name)
        os.makedirs(folder)
        build(folder)
    upper = os.path.join(root, 'upper')
    os.makedirs(upper)
    for name in os.listdir(os.path.join(root, 'v10')):
        shutil.copy(os.path.join(root, 'v10', name), os.path.join(upper, name.upper()))


if __name__ == '__main__':
    main()
