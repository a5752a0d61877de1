#!/usr/bin/python3
"""Writes session.json, the demo session of `make demo`: after "hello" the gateway answers with
a "welcome" full of made-up Brazilian communities, people and conversations, and replies to the
requests the client makes afterwards. Deterministic (fixed seed), so the file only changes when
this script does."""
import json
import random
import sys

rng = random.Random(20261219)
NOW = 1_766_100_000_000  # ms; messages are spread over the days before it

FIRST = ["Ana", "Bruno", "Carla", "Diego", "Eduarda", "Felipe", "Gabriela", "Heitor", "Isabela", "João",
         "Larissa", "Marcos", "Natália", "Otávio", "Paula", "Rafael", "Sofia", "Thiago", "Vitória", "Wesley",
         "Yasmin", "Caio", "Beatriz", "Lucas", "Mariana", "Pedro", "Lívia", "Gustavo", "Júlia", "Rodrigo"]
LAST = ["Souza", "Oliveira", "Santos", "Lima", "Ferreira", "Almeida", "Costa", "Ribeiro", "Carvalho",
        "Gomes", "Martins", "Araújo", "Barbosa", "Rocha", "Moreira"]
TONES = ["#dbff5a", "#08ec63", "#d0f4ec", "#f0f0f0", "#fc4f48"]
CITIES = ["São Paulo", "Recife", "Belo Horizonte", "Porto Alegre", "Salvador", "Fortaleza", "Curitiba",
          "Manaus", "Belém", "Florianópolis", "Goiânia", "Natal"]

COMMUNITIES = [
    ("Devs do Nordeste", "Programação, vagas e café com tapioca", ["geral", "vagas", "rust", "front-end"]),
    ("Forró & Código", "Música e tecnologia em Campina Grande", ["geral", "playlists", "eventos"]),
    ("Clube do Livro BH", "Um livro por mês, conversa toda semana", ["geral", "leitura-do-mes", "indicações"]),
    ("Futebol de Várzea SP", "Peladas, campeonatos e resenha", ["geral", "jogos", "resenha"]),
    ("Fotografia Analógica", "Filme, revelação e scanner", ["geral", "fotos", "laboratório"]),
    ("Jardinagem Urbana", "Hortas em apartamento e varanda", ["geral", "mudas", "pragas"]),
    ("Gamers do Sul", "Campanhas, torneios e noites de jogo", ["geral", "torneios", "clipes"]),
    ("Cozinha Mineira", "Pão de queijo, feijão tropeiro e doces", ["geral", "receitas", "fotos"]),
    ("Startups Recife", "Porto Digital e redondezas", ["geral", "pitch", "investimento"]),
    ("Surf Floripa", "Previsão, pranchas e caronas", ["geral", "previsão", "caronas"]),
    ("Design Brasil", "UI, tipografia e portfólios", ["geral", "feedback", "inspiração"]),
    ("Ciclistas de Curitiba", "Pedais de fim de semana", ["geral", "rotas", "manutenção"]),
]

LINES = [
    "Bom dia, pessoal! Alguém vai no encontro de sábado?", "Acabei de ver isso, muito bom 😄",
    "Concordo total. A gente podia marcar uma call pra discutir.", "Alguém tem indicação de curso?",
    "Hoje o trânsito tava impossível, cheguei atrasado de novo", "Passando pra deixar o link da apresentação",
    "Que demais! Parabéns pelo projeto 👏", "Vou testar hoje à noite e conto aqui",
    "Alguém mais teve problema com a atualização?", "Eita, não sabia disso", "Boa! Valeu pela dica",
    "Quem topa um café na sexta?", "Postei as fotos no canal certo agora, foi mal", "Kkkkkkk muito bom",
    "Se precisar de ajuda, me chama no privado", "Essa semana tá corrida, mas sábado eu apareço",
    "Acho que dá pra fazer isso em menos de uma hora", "Fechado então, te vejo lá",
    "Alguém sabe se o evento vai ser presencial?", "Tô pensando em começar um projeto novo sobre isso",
    "Obrigado, gente! Vocês são demais", "Chegou minha encomenda finalmente 🎉",
    "Choveu o dia inteiro aqui em Recife", "Recomendo demais o livro do mês",
]


def person(i):
    name = f"{FIRST[i % len(FIRST)]} {LAST[(i * 7) % len(LAST)]}"
    return {"id": f"u-{i:03d}", "name": name, "photo": f"avatar:{i % 32 + 1}", "tone": TONES[i % 5],
            "building": CITIES[i % len(CITIES)], "username": name.split()[0].lower() + str(i)}


PEOPLE = [person(i) for i in range(60)]
IDS = iter(range(1, 10**6))
ME = "u-demo"  # the identity scripts/demo writes


def community(n, spec):
    name, tagline, texts = spec
    cid = f"c-{n:010x}"
    channels, cats = [], [{"id": f"{cid}/cat-texto", "name": "Texto"}, {"id": f"{cid}/cat-voz", "name": "Voz"}]
    for t in texts:
        channels.append({"id": f"{cid}/{t}", "name": t, "kind": "text", "cat": f"{cid}/cat-texto",
                         "topic": f"Canal de {t}"})
    for v in ["Sala de estar", "Trabalho focado"]:
        slug = v.lower().replace(" ", "-")
        channels.append({"id": f"{cid}/{slug}", "name": v, "kind": "voice", "cat": f"{cid}/cat-voz", "limit": 12})
    members = [p["id"] for p in rng.sample(PEOPLE, 18)]
    owner = ME if n == 1 else members[0]
    roles = {members[0]: "owner", members[1]: "admin", members[2]: "mod"}
    if n in (2, 3):
        roles[ME] = "admin" if n == 2 else "mod"
    return {"id": cid, "name": name, "tagline": tagline, "owner": owner, "members": [ME] + members,
            "memberCount": 40 + n * 13, "joined": True, "public": True, "channels": channels,
            "categories": cats, "accent": TONES[n % 5], "welcome": f"Bem-vindo ao {name}!",
            "roles": roles,
            "customRoles": [{"id": "veterano", "name": "Veterano", "color": "#fc4f48"},
                            {"id": "novato", "name": "Novato", "color": "#08ec63"}],
            "memberRoles": {members[3]: ["veterano"], members[4]: ["novato"]}}


def messages_for(channel, members, count):
    out, at = [], NOW - count * 420_000
    members = [m for m in members if m != ME]
    for k in range(count):
        author = rng.choice(members)
        p = PEOPLE[int(author[2:])]
        at += rng.randint(60_000, 600_000)
        out.append({"id": f"m-{next(IDS):06d}", "author": author, "text": rng.choice(LINES),
                    "at": at, "name": p["name"], "photo": p["photo"]})
    return out


def chat_showcase(communities, messages):
    """The first community's #geral as a busy channel: a long history, a join line, replies,
    reactions, an invite link, an assistant answer and groups on both sides of midnight."""
    r = random.Random(33)
    c = communities[0]
    channel = c["channels"][0]["id"]
    members = [m for m in c["members"] if m != ME]
    out, at = [], NOW - 300 * 600_000
    for k in range(300):
        author = r.choice(members[:8])
        p = PEOPLE[int(author[2:])]
        at += r.randint(30_000, 900_000) if k % 7 else 40_000
        out.append({"id": f"m-geral-{k:04d}", "author": author, "text": r.choice(LINES), "at": at,
                    "name": p["name"], "photo": p["photo"]})
    out[-40]["reactions"] = {"🔥": [members[0], members[1], ME], "👏": [members[2]]}
    out[-30]["reactions"] = {"😂": [members[3], members[4]]}
    newcomer = PEOPLE[int(members[9][2:])]
    tail = [
        {"id": "m-geral-join", "author": newcomer["id"], "text": "", "sys": "join", "name": newcomer["name"],
         "photo": newcomer["photo"], "at": NOW - 1_500_000},
        {"id": "m-geral-q", "author": members[0], "text": "Alguém já usou o novo painel de vagas?\nQueria saber se vale a pena.",
         "at": NOW - 1_400_000, "name": PEOPLE[int(members[0][2:])]["name"]},
        {"id": "m-geral-r", "author": members[1], "text": "Usei ontem, vale sim! @" + PEOPLE[int(members[0][2:])]["name"].split()[0],
         "replyTo": "m-geral-q", "at": NOW - 1_300_000, "name": PEOPLE[int(members[1][2:])]["name"],
         "reactions": {"👍": [members[0], ME], "🎉": [members[2]]}},
        {"id": "m-geral-inv", "author": members[2], "text": "Quem quiser entrar na comunidade de Rust: tavrozuna://c/RustNordeste",
         "at": NOW - 1_200_000, "name": PEOPLE[int(members[2][2:])]["name"]},
        {"id": "m-geral-ask", "author": ME, "text": "@tavro quais eventos tem essa semana?", "at": NOW - 1_100_000},
        {"id": "m-geral-bot", "author": "tavro", "text": "Essa semana tem o Meetup de Rust no Porto Digital e o Forró de sexta. 🎶",
         "bot": True, "via": ME, "at": NOW - 1_090_000},
        {"id": "m-geral-fire", "author": members[3], "text": "🔥", "at": NOW - 900_000,
         "name": PEOPLE[int(members[3][2:])]["name"]},
        {"id": "m-geral-link", "author": members[4], "text": "Slides aqui: https://exemplo.com.br/slides-rust.",
         "at": NOW - 600_000, "name": PEOPLE[int(members[4][2:])]["name"]},
    ]
    messages[channel] = out + tail
    # Older history, paged by "history" requests: 3,000 messages in all.
    o = random.Random(34)
    older, at = [], out[0]["at"]
    for k in range(3000 - len(out) - len(tail)):
        author = o.choice(members[:12])
        p = PEOPLE[int(author[2:])]
        at -= o.randint(60_000, 1_800_000)
        older.append({"id": f"m-geral-o-{k:04d}", "author": author, "text": o.choice(LINES), "at": at,
                      "name": p["name"], "photo": p["photo"]})
    older.reverse()
    return channel, older + out + tail


def overlay_demo(session, communities):
    """What floats over the pages: the chat's invite link names a community whose invite has
    expired (its preview, then a failure toast when joining), and a friend calls a few seconds
    after the welcome."""
    session["http"].append({"method": "GET", "path": "/c/RustNordeste", "status": 200, "content_type": "text/html",
                            "body": "<html><head><title>Convite</title></head><body><h1>Rust Nordeste</h1></body></html>"})
    session["on"].append({"on": "community:join", "send": {"t": "community:join-failed", "reason": "expired"}})
    caller = PEOPLE[3]
    ring = {"t": "call", "kind": "ring", "from": caller["id"], "room": "call:" + "|".join(sorted([ME, caller["id"]])),
            "user": {"id": caller["id"], "name": caller["name"], "photo": caller["photo"]}}
    session["gateway"]["steps"] += [{"wait_frame": "hello"}, {"sleep_ms": 8000}, {"send": ring}]


def live_and_wall_demo(session, communities, welcome):
    """The live room and the wall: the first community's living room holds six people; joining
    any room brings its open poll and two quick reactions from people there; every wall lists a
    pinned welcome and a few posts, and every post's comments open on three answers."""
    c = communities[0]
    room = c["channels"][-2]["id"]
    people = [m for m in c["members"] if m != ME][:6]
    welcome["voice"][room] = {pid: {"muted": j % 3 == 2, "at": NOW - j * 90_000} for j, pid in enumerate(people)}
    welcome["voiceCounts"][room] = len(people)
    poll = {"id": "poll-1", "room": "{{channel}}", "by": people[0], "question": "Qual o próximo tema da roda?",
            "options": ["Rust no backend", "Design de APIs", "Carreira em tech"], "counts": [4, 2, 1], "total": 7,
            "open": True, "closedAt": None}
    session["on"].append({"on": "voice", "send": [
        {"t": "polls", "room": "{{channel}}", "host": False, "polls": [poll]},
        {"t": "vfx", "room": "{{channel}}", "by": people[1], "key": "amei"},
        {"t": "vfx", "room": "{{channel}}", "by": people[2], "key": "kkk"},
    ]})

    def author(i, at, **rest):
        p = PEOPLE[int(people[i % len(people)][2:])]
        return {"author": p["id"], "name": p["name"], "photo": p["photo"], "at": at, **rest}

    owner = PEOPLE[int(people[0][2:])]
    pinned = [{"id": "post-pin", "topic": "", "author": owner["id"], "name": owner["name"], "photo": owner["photo"],
               "at": NOW - 6 * 86_400_000, "title": "Boas-vindas ao mural",
               "text": "Aqui ficam avisos, materiais e conversas que não podem se perder no chat. Leia as regras "
                       "fixadas e se apresente!", "pinned": True, "comments": 3}]
    texts = ["Alguém tem material bom sobre async em Rust? Compartilhem aqui.",
             "Fotos do encontro de sábado! Obrigado a todo mundo que apareceu.",
             "Vaga aberta para pessoa dev júnior em Recife, remoto parcial.",
             "Resumo da roda de ontem: falamos de testes, deploy e café.",
             "Quem topa montar um grupo de estudos às quartas?"]
    posts = [dict(author(i + 1, NOW - (i + 1) * 5_400_000), id=f"post-{i}", topic="", text=t, comments=i % 3)
             for i, t in enumerate(texts)]
    session["on"].append({"on": "posts:list", "send": {
        "t": "posts", "id": "{{id}}", "topic": "{{topic}}", "kind": "{{kind}}", "first": True, "canPost": True,
        "pinned": pinned, "list": posts}})
    answers = ["Que bom ter esse espaço!", "Me chama que eu ajudo.", "Anotado, valeu!"]
    session["on"].append({"on": "comments:list", "send": {
        "t": "comments", "id": "{{id}}", "post": "{{post}}", "first": True,
        "list": [dict(author(k + 2, NOW - (3 - k) * 1_800_000), id=f"cm-{k}", text=a) for k, a in enumerate(answers)]}})


def main():
    communities = [community(i + 1, spec) for i, spec in enumerate(COMMUNITIES)]
    messages = {}
    for c in communities:
        for ch in c["channels"]:
            if ch["kind"] == "text":
                messages[ch["id"]] = messages_for(ch["id"], c["members"], 12)
    messages["tavro/pt-chat"] = messages_for("tavro/pt-chat", [p["id"] for p in PEOPLE[:25]], 30)
    presence = [{k: p[k] for k in ("id", "name", "photo", "tone", "building", "username")} for p in PEOPLE[:35]]
    friends = [{"id": p["id"], "state": "accepted", "user": {"id": p["id"], "name": p["name"], "photo": p["photo"]}}
               for p in PEOPLE[1:9]]
    # Occupied voice rooms in four communities.
    voice = {}
    for k, c in enumerate(communities[:4]):
        room = c["channels"][-2 + (k % 2)]["id"]
        voice[room] = {pid: {"muted": j % 2 == 1, "at": NOW - j * 60_000}
                       for j, pid in enumerate(c["members"][1:3 + k])}
    # Events: one live now, one soon, one ticketed, one next week.
    event_specs = [("Meetup de Rust no Porto Digital", -1_800_000, 5_400_000, None),
                   ("Forró de sexta", 1_200_000, 10_800_000, None),
                   ("Roda de leitura: Grande Sertão", 86_400_000, 7_200_000, {"price": 1500, "currency": "BRL"}),
                   ("Final do campeonato", 7 * 86_400_000, 7_200_000, None)]
    events = []
    for i, (title, start, length, ticket) in enumerate(event_specs):
        c = communities[i]
        e = {"id": f"ev-{i}", "title": title, "community": c["id"], "channel": c["channels"][-2]["id"],
             "startAt": NOW + start, "endsAt": NOW + start + length, "place": CITIES[i],
             "host": c["owner"], "going": 5 + i * 7, "rsvp": i == 0}
        if ticket:
            e["ticket"] = ticket
        events.append(e)
    reminders = [{"id": "ev-1", "title": events[1]["title"], "community": events[1]["community"], "in": 1_200_000}]
    # Unread conversations: a direct conversation and channels in three communities.
    dm = "dm:" + "|".join(sorted([ME, PEOPLE[3]["id"]]))
    messages[dm] = messages_for(dm, [PEOPLE[3]["id"]], 4)
    unread = [dm] + [c["channels"][1]["id"] for c in communities[1:4]] + [communities[0]["channels"][0]["id"]]
    paged_channel, paged = chat_showcase(communities, messages)
    # A coding peer for the direct-message header; a new community of the demo user (checklist).
    coder = dict(presence[5])
    coder.pop("building", None)
    coder["activity"] = {"app": "code", "label": "Mapa das feiras livres", "state": "building"}
    presence[5] = coder
    coder_dm = "dm:" + "|".join(sorted([ME, coder["id"]]))
    messages[coder_dm] = [
        {"id": "m-coder-1", "author": coder["id"], "text": "Subi a versão nova do mapa, dá uma olhada: https://tavrofanu.com.br/p/feiras",
         "at": NOW - 1_800_000, "name": coder["name"], "photo": coder["photo"]},
        {"id": "m-coder-2", "author": ME, "text": "Vi agora! Ficou rápido demais 🚀", "at": NOW - 1_500_000},
    ]
    fresh = community(len(communities) + 1, ("Oficina da Luana", "Um cantinho novo para começar", ["geral", "ideias"]))
    fresh.update({"owner": ME, "members": [ME, PEOPLE[1]["id"], PEOPLE[2]["id"]], "memberCount": 3,
                  "roles": {ME: "owner"}, "memberRoles": {}, "invite": "OficinaLua"})
    communities.append(fresh)
    welcome = {"t": "welcome", "now": NOW, "messages": messages, "presence": presence, "online": len(presence),
               "voice": voice, "voiceCounts": {k: len(v) for k, v in voice.items()}, "communities": communities,
               "officials": ["tavro"], "officialCounts": {"tavro": 48213},
               "friends": friends, "blocks": [], "events": events, "eventReminders": reminders,
               "posts": [{"id": f"p-{i}", "author": PEOPLE[i]["id"], "text": rng.choice(LINES), "at": NOW - i * 3_600_000}
                         for i in range(20)],
               "projects": [{"id": f"{i:016x}", "name": n, "owner": PEOPLE[i]["id"]} for i, n in
                            enumerate(["Mapa das feiras livres", "Bot de previsão de ondas", "Catálogo de sementes"])],
               "ads": {"sell": False, "items": [{"id": "ad-1", "title": "Curso de violão em Olinda"}]},
               "pet": {"kind": "gato", "name": "Paçoca", "mood": "feliz"}}
    pet = {"id": "pet-1", "owner": ME, "species": {"id": "gato", "name": {"pt": "Gato-do-mato", "en": "Margay"},
                                                    "type": "mata"},
           "mood": "feliz", "level": 3, "days": 12, "needs": {"hunger": 62, "happy": 80, "energy": 55, "bond": 70}}
    # --- pets: sprite frames for each mood and "blink" (drawn by the page shots and served under the
    # allow-listed maker domain), a look, a memorial ---
    pet["art"] = {f: f"https://tavrofanu.com.br/pets/sprite/{f}.webp"
                  for f in ["idle", "happy", "sad", "sick", "sleeping", "blink"]}
    pet["genome"] = {"hue": 18, "sat": 1.1, "mark": "spots", "markHue": 30, "markSeed": 7, "eye": "soft"}
    pet["nature"] = "curious"
    memorial = {"id": "pet-0", "owner": ME, "state": "dead", "level": 5, "days": 40,
                "species": {"id": "tatu", "name": {"pt": "Tatu-bola", "en": "Three-banded armadillo"}, "type": "sertao"}}
    # --- end pets ---
    home = {"t": "pet:state", "owner": ME, "self": True, "pet": pet, "badge": True, "food": 3, "foodMax": 5,
            "memorials": [memorial],
            "today": {"visit": 2, "online": 1, "voice": 1, "act": 3, "total": 7, "cap": 10}, "hiLeft": 3,
            "vacation": {"left": 5, "max": 7}, "missed": 0,
            "visitors": [{"id": p["id"], "name": p["name"]} for p in PEOPLE[1:4]]}
    members_page = {"t": "community:members", "id": "{{id}}", "total": 19,
                    "list": [{"id": ME, "name": "Luana Pereira", "role": "owner", "online": True, "photo": "avatar:7"}] +
                            [{"id": p["id"], "name": p["name"], "photo": p["photo"], "role": "member",
                              "online": i % 3 == 0, "joinedAt": NOW - i * 86_400_000} for i, p in enumerate(PEOPLE[10:28])]}
    entries = [{"posicao": i + 1, "sub": f"sub-{p['id']}", "zuna_id": p["id"], "nome": p["name"],
                "valor": 120 - i * 9, "avatar": p["photo"]} for i, p in enumerate(PEOPLE[:12])]
    rankings = {"rankings": [{"tipo": "projetos", "titulo": "Projetos no ar", "unidade": "projetos", "disponivel": True},
                             {"tipo": "sites", "titulo": "Sites publicados", "unidade": "sites", "disponivel": True}],
                "eu": {"aparece": True, "pode_mudar": True}, "itens": entries, "disponivel": True}
    # The home feed, the home summary, profile cards and statistics, the community ranking.
    feed_items = [{"id": f"fi-{i}", "kind": ["post", "milestone", "live"][i % 3], "at": NOW - i * 900_000,
                   "user": {"id": p["id"], "name": p["name"], "photo": p["photo"]},
                   "data": {"what": "hours", "n": 10 + i} if i % 3 == 1 else {"text": rng.choice(LINES)},
                   "cheers": {"fire": i % 4, "heart": 1 + i % 2}} for i, p in enumerate(PEOPLE[1:9])]
    home_frame = {"t": "home", "calls": [{"room": c["channels"][-2]["id"], "cid": c["id"], "community": c["name"],
                                           "channel": c["channels"][-2]["name"], "n": 3 + k, "member": True,
                                           "friends": [{"id": p["id"], "name": p["name"], "photo": p["photo"]}
                                                       for p in PEOPLE[1 + k:3 + k]]}
                                          for k, c in enumerate(communities[:3])],
                  "friends": [{"user": {"id": p["id"], "name": p["name"], "photo": p["photo"]},
                               "room": communities[0]["channels"][-2]["id"], "with_me": False} for p in PEOPLE[1:4]],
                  "highlights": {"recommended": communities[0]["channels"][-2]["id"],
                                 "friends": communities[1]["channels"][-2]["id"]}}
    card = {"t": "profile:card", "id": "{{id}}", "bio": "Dev e forrozeira nas horas vagas.",
            "intro": "Faço mapas de feiras livres.", "bannerFrame": {"x": 0.5, "y": 0.4, "z": 1.2},
            "links": [{"kind": "github", "url": "https://github.com/luana-demo"},
                      {"kind": "website", "url": "https://luana.example"}],
            "highlight": {"kind": "project", "id": "0000000000000000", "title": "Mapa das feiras livres",
                          "url": "https://feiras.example", "cta": "learn"},
            "communities": [{"id": c["id"], "name": c["name"], "members": 20 + i} for i, c in enumerate(communities[:3])],
            "earned": ["pioneer", "streak-30"]}
    stats = {"t": "profile:stats", "id": "{{id}}", "week_secs": 26_400, "streak": 12,
             "days": [3600, 0, 5400, 7200, 1800, 0, 8400], "today": 1800, "in_common": 2,
             "milestone": {"what": "hours", "n": 100, "congrats": 7}}
    rank = {"t": "rank:communities", "period": "week",
            "items": [{"pos": i + 1, "id": c["id"], "name": c["name"], "photo": "", "members": 20 + i,
                       "secs": 90_000 - i * 7_000} for i, c in enumerate(communities[:6])],
            "mine": {"id": communities[0]["id"], "pos": 1}}
    # My projects and my ad campaigns, with prices and a report.
    my_projects = {"t": "project:list", "key": "mine",
                   "items": [{"id": f"{i:016x}", "name": n, "description": d, "visibility": v, "role": r,
                              "owner": {"id": ME, "name": "Luana Pereira", "photo": "avatar:7"}, "reactions": 3 + i}
                             for i, (n, d, v, r) in enumerate([
                                 ("Mapa das feiras livres", "Onde e quando tem feira no Recife.", "public", "owner"),
                                 ("Catálogo de sementes", "Trocas de sementes crioulas.", "private", "owner"),
                                 ("Bot de previsão de ondas", "Aviso de ondas boas no Telegram.", "public", "member")])]}
    campaign = lambda i, name, state, dest: {
        "id": f"cmp-{i}", "name": name, "objective": "joins", "destKind": "community", "dest": dest["id"],
        "destName": dest["name"], "destOk": True, "placements": ["feed", "explore"], "topics": ["musica"],
        "countries": ["BR"], "startAt": NOW - 86_400_000 * (3 - i), "endAt": NOW + 86_400_000 * (4 + i),
        "state": state, "budgetDaily": 1500, "freqCap": 3, "min": 50, "paid": state != "draft", "days": 7,
        "creatives": [{"id": f"cr-{i}", "image": "", "w": 1200, "h": 628, "title": name,
                       "text": "Chega mais, a roda é aberta.", "cta": "join"}],
        "impressions": 4200 - i * 1000, "clicks": 180 - i * 40, "updatedAt": NOW - i * 3_600_000}
    ads = {"t": "ad:list", "serving": True, "selfServe": True, "staff": False, "weekly": 15000, "threshold": 2000,
           "list": [campaign(0, "Forró de sexta", "running", communities[1]),
                    campaign(1, "Roda de leitura", "review", communities[2]),
                    campaign(2, "Meetup de Rust", "draft", communities[0])],
           "prices": {"feed": {"cents_per_day": 1500, "min_days": 1, "max_days": 30},
                      "explore": {"cents_per_day": 2500, "min_days": 3, "max_days": 90}}}
    report = {"t": "ad:report", "id": "{{id}}", "min": 50,
              "totals": {"impressions": 4200, "reach": 3100, "clicks": 180, "ctr": 4.3},
              "days": [{"day": NOW - d * 86_400_000, "impressions": 600 + d * 20, "clicks": 25} for d in range(7)],
              "placements": [{"placement": "feed", "impressions": 3000, "clicks": 140},
                             {"placement": "explore", "impressions": 1200, "clicks": 40}],
              "estimate": {"daysLive": 3, "budgetDaily": 1500, "notional": 4500},
              "money": {"charged": 0, "billing": False}}
    session = {
        "gateway": {"steps": []},
        "on": [
            {"on": "hello", "send": [welcome, {"t": "unread", "channels": unread}]},
            {"on": "pet:get", "send": home},
            {"on": "pet:hi", "send": {"t": "pet:hi", "owner": ME, "mood": "feliz", "text": "Miau! Que bom te ver.",
                                      "pending": False}},
            {"on": "members:list", "send": members_page},
            {"on": "history", "pages": {"size": 50, "channels": {paged_channel: paged}}},
            {"on": "profile", "send": {"t": "profile:ok"}},
            {"on": "ping", "send": {"t": "pong"}},
            {"on": "feed:get", "send": {"t": "feed:list", "items": feed_items}},
            {"on": "home:get", "send": home_frame},
            {"on": "profile:get", "send": card},
            {"on": "profile:stats", "send": stats},
            {"on": "rank:communities", "send": rank},
            {"on": "project:list", "send": my_projects},
            {"on": "ad:list", "send": ads},
            {"on": "ad:report", "send": report},
        ],
        "http": [{"method": "GET", "path": "/api/zuna/device/code", "status": 404, "body": {"error": "not_found"}},
                 # One body serves the board list and every ranked list (routes ignore the query).
                 {"method": "GET", "path": "/api/zuna/rankings", "status": 200, "body": rankings},
                 {"method": "GET", "path": "/api/zuna/perfil/ajustes", "status": 200,
                  "body": {"aparecer_nos_rankings": True, "mostrar_criacoes": True, "pode_mudar": True}}],
    }
    overlay_demo(session, communities)
    live_and_wall_demo(session, communities, welcome)
    json.dump(session, sys.stdout, ensure_ascii=False, separators=(",", ":"))
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
