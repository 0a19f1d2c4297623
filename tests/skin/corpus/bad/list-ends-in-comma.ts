<panel [0,0] src=[1,2,/>
