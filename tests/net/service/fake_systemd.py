# A stand-in for the systemd manager on a private bus, for the service backend tests.
# Usage: fake_systemd.py BUS_ADDRESS CALL_LOG. Holds a few units, answers the manager
# calls and unit properties the backend uses, writes each state-changing call as one line
# to CALL_LOG and prints "ready" once it owns org.freedesktop.systemd1.
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
address, log_path = sys.argv[1], sys.argv[2]
bus = dbus.bus.BusConnection(address)
MANAGER = 'org.freedesktop.systemd1.Manager'


def unit(description, active, file_state, exec_start, user='', requires=(), required_by=(), loaded=True):
    return dict(Description=description, ActiveState=active, SubState='running' if active == 'active' else 'dead',
                FreezerState='running', UnitFileState=file_state, ExecStart=exec_start, User=user,
                Requires=list(requires), RequiredBy=list(required_by), Loaded=loaded)


units = {
    'db.service': unit('Database', 'active', 'enabled', '/usr/bin/db --data /srv', required_by=['web.service']),
    'web.service': unit('Web Server', 'inactive', 'disabled', '/usr/bin/web --port 80', 'www', ['db.service']),
    'locked.service': unit('Locked Down', 'inactive', 'static', '/usr/bin/locked'),
    'idle.service': unit('Idle Service', 'inactive', 'disabled', '/usr/bin/idle', loaded=False),
}
files = ['web.service', 'db.service', 'locked.service', 'idle.service', 'getty@.service']


def path_of(name):
    return '/org/freedesktop/systemd1/unit/' + ''.join(c if c.isalnum() else '_%02x' % ord(c) for c in name)


def record(*words):
    with open(log_path, 'a') as log:
        log.write(' '.join(str(w) for w in words) + '\n')


objects = {}


class Unit(dbus.service.Object):
    def __init__(self, name):
        super().__init__(bus, path_of(name))
        self.name = name

    @dbus.service.method('org.freedesktop.DBus.Properties', in_signature='ss', out_signature='v')
    def Get(self, interface, prop):
        u = units.get(self.name)
        if prop == 'LoadState':
            return dbus.String('loaded' if u else 'not-found')
        if u is None:
            raise dbus.exceptions.DBusException('no such unit', name='org.freedesktop.DBus.Error.UnknownProperty')
        if prop in ('CanStop', 'CanFreeze'):
            return dbus.Boolean(True)
        if prop in ('Requires', 'RequiredBy'):
            return dbus.Array(u[prop], signature='s')
        if prop == 'ExecStart':
            argv = u['ExecStart'].split()
            return dbus.Array([dbus.Struct((argv[0], dbus.Array(argv, signature='s'), False, dbus.UInt64(0),
                                            dbus.UInt64(0), dbus.UInt64(0), dbus.UInt64(0), dbus.UInt32(0),
                                            dbus.Int32(0), dbus.Int32(0)), signature='sasbttttuii')],
                              signature='(sasbttttuii)')
        if prop not in u:
            raise dbus.exceptions.DBusException('no such property', name='org.freedesktop.DBus.Error.UnknownProperty')
        return dbus.String(u[prop])


def load(name):
    if name not in objects:
        objects[name] = Unit(name)
    return dbus.ObjectPath(path_of(name))


def known(name):
    if name not in units:
        raise dbus.exceptions.DBusException('Unit %s not loaded.' % name, name='org.freedesktop.systemd1.NoSuchUnit')
    return units[name]


class Manager(dbus.service.Object):
    @dbus.service.method(MANAGER, in_signature='', out_signature='a(ssssssouso)')
    def ListUnits(self):
        return [(n, u['Description'], 'loaded', u['ActiveState'], u['SubState'], '', load(n), dbus.UInt32(0), '',
                 dbus.ObjectPath('/')) for n, u in sorted(units.items()) if u['Loaded']]

    @dbus.service.method(MANAGER, in_signature='', out_signature='a(ss)')
    def ListUnitFiles(self):
        return [('/lib/systemd/system/' + f, units[f]['UnitFileState'] if f in units else 'enabled') for f in files]

    @dbus.service.method(MANAGER, in_signature='s', out_signature='o')
    def LoadUnit(self, name):
        return load(name)

    @dbus.service.method(MANAGER, in_signature='ss', out_signature='o')
    def StartUnit(self, name, mode):
        record('StartUnit', name, mode)
        if name == 'locked.service':
            raise dbus.exceptions.DBusException('Access denied', name='org.freedesktop.DBus.Error.AccessDenied')
        known(name).update(ActiveState='active', SubState='running')
        return dbus.ObjectPath('/org/freedesktop/systemd1/job/1')

    @dbus.service.method(MANAGER, in_signature='ss', out_signature='o')
    def StopUnit(self, name, mode):
        record('StopUnit', name, mode)
        known(name).update(ActiveState='inactive', SubState='dead', FreezerState='running')
        return dbus.ObjectPath('/org/freedesktop/systemd1/job/2')

    @dbus.service.method(MANAGER, in_signature='s', out_signature='')
    def FreezeUnit(self, name):
        record('FreezeUnit', name)
        known(name)['FreezerState'] = 'frozen'

    @dbus.service.method(MANAGER, in_signature='s', out_signature='')
    def ThawUnit(self, name):
        record('ThawUnit', name)
        known(name)['FreezerState'] = 'running'

    def set_files(self, method, names, state, only_from=None):
        record(method, *names)
        for n in names:
            u = known(n)
            if only_from is None or u['UnitFileState'] == only_from:
                u['UnitFileState'] = state
        return []

    @dbus.service.method(MANAGER, in_signature='asbb', out_signature='ba(sss)')
    def EnableUnitFiles(self, names, runtime, force):
        return (False, self.set_files('EnableUnitFiles', names, 'enabled'))

    @dbus.service.method(MANAGER, in_signature='asb', out_signature='a(sss)')
    def DisableUnitFiles(self, names, runtime):
        return self.set_files('DisableUnitFiles', names, 'disabled')

    @dbus.service.method(MANAGER, in_signature='asbb', out_signature='a(sss)')
    def MaskUnitFiles(self, names, runtime, force):
        return self.set_files('MaskUnitFiles', names, 'masked')

    @dbus.service.method(MANAGER, in_signature='asb', out_signature='a(sss)')
    def UnmaskUnitFiles(self, names, runtime):
        return self.set_files('UnmaskUnitFiles', names, 'disabled', only_from='masked')

    @dbus.service.method(MANAGER, in_signature='', out_signature='')
    def Reload(self):
        record('Reload')


manager = Manager(bus, '/org/freedesktop/systemd1')
name = dbus.service.BusName('org.freedesktop.systemd1', bus)
print('ready', flush=True)
GLib.MainLoop().run()
